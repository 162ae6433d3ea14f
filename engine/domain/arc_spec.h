// The geometry of circular and elliptic (optionally tilted) arc edges and its constructions.
#pragma once
#include <cstdint>

#include "baselib/numerics/dbox.h"
#include "baselib/numerics/dpoint.h"

class jointvec;
struct boundsrec;

// P(t) = center + R(tilt) (a cos t, b sin t) for t from ang to ang + dang.
struct arc_spec {
  dpoint center;
  double tilt_cos = 1;
  double tilt_sin = 0;
  double rad[2] = {0, 0};
  double ang = 0;
  double dang = 0;
  double tilt = 0;
  uint8_t tilted = 0;

  // A construction that finds no unique arc sets the flag; the edge maker reports it.
  struct make_state {
    bool ambiguous = false;
  };

  // Offset d from the centre in the ellipse's own frame.
  dpoint to_frame(const dpoint& d) const;
  // A frame vector back in the plane (not moved to the centre).
  dpoint from_frame(const dpoint& f) const;
  // Parametric angle of p in [0, 2 pi).
  double param_angle(const dpoint& p) const;
  double param_angle(const dpoint3& p) const { return param_angle(dpoint{p.x, p.y}); }
  // The curve point at parametric angle t.
  dpoint point_at(double t) const;

  void set_angles(const dpoint3& start, const dpoint3& end);
  void through_three(make_state& state, const dpoint3& start, const dpoint3& end, const dpoint3& third);
  // Returns the curve type: 1 circle, 2 ellipse.
  int from_centre(make_state& state, const dpoint3& start, const dpoint3& end, const dpoint& centre,
                  double tilt_degrees);
  void from_radius(make_state& state, const dpoint3& start, const dpoint3& end, double radius, double fuzz);
  void from_sweep(make_state& state, const dpoint3& start, const dpoint3& end, double sweep, double afuzz);
  // Finds or makes the end joint (it takes the start joint's script position) and returns it.
  int from_centre_angle(jointvec& joints, int start, const dpoint& centre, double angle, boundsrec& bounds);

  // 0 outside, 1 at the start, 2 at the end, 3 inside; a negative tolerance excludes the ends.
  int contains(const dpoint& p, double tolerance) const;
  // Extends x and y of the box by the ellipse's extreme points that lie on the arc.
  void extend_box(dbox3& box) const;
};

// Wrapped into (-pi, pi].
double wrap_angle(double x);
// Length of the elliptic arc piece from t0 over the sweep w (signed like w); the tilt does not enter.
double erc_length(double t0, double w, double a, double b);
