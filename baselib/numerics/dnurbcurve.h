// dNurbCurve: a spline curve of degree 1 to 3 with its control rows, fitted through data.
#pragma once
#include <cstdint>

#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dnurbdomain.h"

// The domain followed by the control points, one row each and one column per
// component (one for the curve of a SPLINE table, two or three for plane and
// space curves). The curve owns both.
struct dNurbCurve : dNurbDomain {
  dmatrix points;

  using dNurbDomain::interp;
  // Component 1 of the curve, or its derivative of the order, at x.
  double interp(double x, int order);

  // Makes the curve interpolate row i of Y at parameter s[i]: degree 3 the natural
  // cubic spline (second derivative 0 at both ends), degree 1 the broken line.
  // The parameters must increase strictly.
  void datacurfit(const dvector& s, const dmatrix& Y, int p, uint8_t periodic);
  void fit_vector(const dvector& x, const dvector& y, int p, uint8_t periodic);
  void fit_points(const dvector& s, const dpointvector& P, int p, uint8_t periodic);
  void fit_points3(const dvector& s, const dpoint3vector& P, int p, uint8_t periodic);
  // The same at chord-length parameters: 0, then the distances added up.
  void fit_points(const dpointvector& P, int p, uint8_t periodic);
  void fit_points3(const dpoint3vector& P, int p, uint8_t periodic);

 private:
  template <class Get>
  void fit(const dvector& s, int rows, int cols, const Get& get, int p, uint8_t periodic);
};
