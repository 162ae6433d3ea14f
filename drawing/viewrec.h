// The 3-D view record: eye distance and angles, or a viewpoint, resolved about the data's bounds.
#pragma once
#include <cstdint>
#include <cstdio>

struct boundsrec;

class viewrec {
 public:
  // Kinds: 0 unset, 1 angles, 2 eye point x, y, z, 3 viewpoint x, y and elevation.
  double distance;
  double polar;       // radians from +z
  double azimuth;     // radians from +x in the x-y plane
  double eye_radius;  // eye distance in world units, as last worked out
  double vx = 0, vy = 0, vz = 0;
  int32_t kind = 1;

  viewrec();
  void set_angles(double dist, double polar_deg, double azimuth_deg);
  void set_orientation(double polar_deg, double azimuth_deg);
  void set_eyepoint(double x, double y, double z);
  void set_viewpoint(double x, double y, double elevation_deg);
  // Turns kinds 0, 2 and 3 into angles about the bounds' centre and sets the eye point.
  void resolve(const boundsrec& bounds);
  // The eye point from the angles and the data's span (with or without z).
  void place(const boundsrec& bounds, bool with_z);
  void print(FILE* file, const char* title) const;
};
