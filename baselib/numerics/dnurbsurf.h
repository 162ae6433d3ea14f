// Tensor-product spline surfaces over two parameter domains: evaluation of plain,
// weighted and rational nets with derivatives, and the surface fitted through a
// rectangular grid of data.
#pragma once
#include "baselib/containers/dpoint3vector2.h"
#include "baselib/containers/dpointvector2.h"
#include "baselib/containers/dvector2.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dnurbdomain.h"
#include "baselib/numerics/dtensor.h"
#include "baselib/numerics/pointmatrix.h"
#include "baselib/sparse/sparsemx.h"

// Evaluation at (x, y) = (p.x, p.y) against a control net C[a][b] (a along u, b
// along v). The derivative forms clamp the order to the smaller degree and
// return it; element (i+1, j+1) of their result is d^(i+j)/du^i dv^j.
namespace dnurbsurf {
double interp(dNurbDomain2& d, const dpoint& p, const dvector2& net);
int interp2(dNurbDomain2& d, const dpoint& p, const dvector2& net, int order, dmatrix& out);
dpoint interp3(dNurbDomain2& d, const dpoint& p, const dpointvector2& net);
int interp4(dNurbDomain2& d, const dpoint& p, const dpointvector2& net, int order, dpointmatrix& out);
dpoint3 interp5(dNurbDomain2& d, const dpoint& p, const dpoint3vector2& net);
int interp6(dNurbDomain2& d, const dpoint& p, const dpoint3vector2& net, int order, dpoint3matrix& out);
// out[c] for the components c = 1..length of out (out is zeroed, not resized).
void interp7(dNurbDomain2& d, dvector& out, const dpoint& p, const dtensor& net);
// D becomes order+1 slices of order+1 rows and the net's columns.
int interp8(dNurbDomain2& d, dtensor& D, const dpoint& p, const dtensor& net, int order);

// Weighted sums: each term times the point's weight (its last coordinate), the
// weight sum last. The value forms add into the caller's sums.
void winterp(dNurbDomain2& d, const dpoint& p, const dpointvector2& net, dpoint& sums);
int winterp(dNurbDomain2& d, const dpoint& p, const dpointvector2& net, int order, dpointmatrix& out);
void winterp(dNurbDomain2& d, const dpoint& p, const dpoint3vector2& net, dpoint3& sums);
int winterp(dNurbDomain2& d, const dpoint& p, const dpoint3vector2& net, int order, dpoint3matrix& out);
void winterp(dNurbDomain2& d, const dpoint& p, const dpoint4vector2& net, double sums[4]);
int winterp(dNurbDomain2& d, const dpoint& p, const dpoint4vector2& net, int order, dpoint4matrix& out);

// Rational values: the weighted coordinate sums over the weight sum.
double rinterp(dNurbDomain2& d, const dpoint& p, const dpointvector2& net);
int rinterp(dNurbDomain2& d, const dpoint& p, const dpointvector2& net, int order, dmatrix& out);
dpoint rinterp(dNurbDomain2& d, const dpoint& p, const dpoint3vector2& net);
int rinterp(dNurbDomain2& d, const dpoint& p, const dpoint3vector2& net, int order, dpointmatrix& out);
dpoint3 rinterp(dNurbDomain2& d, const dpoint& p, const dpoint4vector2& net);
int rinterp(dNurbDomain2& d, const dpoint& p, const dpoint4vector2& net, int order, dpoint3matrix& out);
}  // namespace dnurbsurf

// A surface with its own one-component control net and the system of its fit.
class dNurbSurf : public dNurbDomain2 {
 public:
  dNurbSurf() = default;
  ~dNurbSurf();
  dNurbSurf(const dNurbSurf&) = delete;
  dNurbSurf& operator=(const dNurbSurf&) = delete;

  // The value at (p.x, p.y).
  double interp(dpoint& p);
  // Fits the surface through F[i][j] at (X[i], Y[j]); degree 1 or 3.
  void surfit(const dvector& X, const dvector& Y, const dvector2& F, int p, uint8_t periodic);
  void surfit3(const dvector& X, const dvector& Y, const dvector2& F, uint8_t periodic);
  void surfit_matrix(const dvector& X, const dvector& Y, int p, uint8_t periodic);

  dtensor net;
  SparseMx system;
};
