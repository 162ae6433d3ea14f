// The 3-D view of a plot: eye distance and angles, or a viewpoint.
#pragma once
#include <cstdint>

class viewrec {
 public:
  viewrec();

  double distance;
  double polar;
  double azimuth;
  double eye_radius;
  double vx = 0;
  double vy = 0;
  double vz = 0;
  // 0 unset, 1 angles, 2 viewpoint, 3 viewpoint x, y and elevation.
  int32_t kind;
};
