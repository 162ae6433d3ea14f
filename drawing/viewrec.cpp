// The 3-D view record and its resolution into angles and an eye point.
#include "drawing/viewrec.h"

#include <cmath>
#include <numbers>

#include "baselib/numerics/boundsrec.h"

namespace {
// Holds a 3-D view given in one of several forms and turns it into angles and an eye point. The
// setters record their form in kind; resolve or place then works out the eye about the centre of
// the data's bounds. resolve goes by eye_radius, place by distance times the data's diagonal.
constexpr double kDegree = 0.017453292519943295;
constexpr double kPi = std::numbers::pi;
}  // namespace

viewrec::viewrec() : distance(3), polar(kPi / 3), azimuth(1.375 * kPi), eye_radius(std::cos(kPi / 3) * 3) {}

void viewrec::set_angles(double dist, double polar_deg, double azimuth_deg) {
  kind = 1;
  distance = dist;
  polar = polar_deg * kDegree;
  azimuth = azimuth_deg * kDegree;
}

void viewrec::set_orientation(double polar_deg, double azimuth_deg) {
  kind = 1;
  polar = polar_deg * kDegree;
  azimuth = azimuth_deg * kDegree;
}

void viewrec::set_eyepoint(double x, double y, double z) {
  kind = 2;
  vx = x;
  vy = y;
  vz = z;
}

void viewrec::set_viewpoint(double x, double y, double elevation_deg) {
  kind = 3;
  vx = x;
  vy = y;
  // Elevation counts up from the x-y plane, polar down from +z: 30 degrees becomes pi/3.
  polar = kPi / 2 - elevation_deg * kDegree;
}

void viewrec::resolve(const boundsrec& b) {
  const dpoint3& c = b.REF;
  const dpoint3& R = b.RANGE;
  if (kind == 2) {
    azimuth = std::atan2(vy - c.y, vx - c.x);
    double dx = vx - c.x, dy = vy - c.y, dz = vz - c.z;
    double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    double s = std::sqrt(R.x * R.x + R.y * R.y);
    // Holds the eye at least one x-y diagonal away: ranges 3 and 4 give s = 5, so an eye at 2 gets
    // radius 5 and distance 1.
    eye_radius = std::max(r, s);
    distance = eye_radius / s;
    polar = std::acos(dz / eye_radius);
  } else if (kind == 3) {
    // Snapped to a multiple of pi/128 so that nearby viewpoints give the same picture.
    double a = std::atan2(vy - c.y, vx - c.x);
    azimuth = kPi * std::trunc(128 * a / kPi + 0.49) / 128;
    eye_radius = std::sqrt((vx - c.x) * (vx - c.x) + (vy - c.y) * (vy - c.y));
    distance = 3;
  } else if (kind == 0) {
    eye_radius = 3;
    distance = 3;
    polar = kPi / 3;
    azimuth = 1.375 * kPi;
  }
  // vx and vy are overwritten below, so the kind becomes angles; a second call then gives the same
  // eye.
  kind = 1;
  vx = c.x + eye_radius * std::cos(azimuth);
  vy = c.y + eye_radius * std::sin(azimuth);
  vz = c.z + eye_radius * std::cos(polar);
}

void viewrec::place(const boundsrec& b, bool with_z) {
  const dpoint3& c = b.REF;
  const dpoint3& R = b.RANGE;
  // Ranges 3, 4 and 12 have a diagonal of 13 with z and 5 without; distance 3 makes e 39 or 15.
  double span = R.x * R.x + R.y * R.y + (with_z ? R.z * R.z : 0);
  double e = distance * std::sqrt(span);
  vx = c.x + e * std::cos(azimuth);
  vy = c.y + e * std::sin(azimuth);
  vz = c.z + e * std::cos(polar);
}

void viewrec::print(FILE* file, const char* title) const {
  std::fprintf(file, "%s VIEWPOINT=(%g,%g,%g) ANGLE=(%g,%g,%g)\n", title ? title : "", vx, vy, vz, distance, polar,
               azimuth);
}
