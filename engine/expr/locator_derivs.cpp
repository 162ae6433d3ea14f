// Spatial derivatives at a locator: basis values and first-derivative kernels cached per
// placement, second derivatives by the chain rule (without the map's own curvature),
// and the (direction, kind) selection of values, derivatives and kernels.
#include <algorithm>

#include "baselib/numerics/lane_pair.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/basisfun.h"
#include "engine/expr/locator.h"

namespace {

double coord(const dpoint3& p, int c) { return c == 0 ? p.x : c == 1 ? p.y : p.z; }

// A (direction, kind) pair names a value (0, 0), a first derivative (1..3, 0) or a
// second derivative (1..3, 1..3); every other pair is invalid.
bool valid_selector(int direction, int kind) {
  return direction >= 0 && direction <= 3 && kind >= 0 && kind <= 3 && (kind == 0 || direction > 0);
}

}  // namespace

// A miss in holds() already records the new key, so both tables have to be filled here before
// anyone asks again. One key covers values and lgrads together.
void locator::eval_basis() {
  if (!values_key.holds(local, elem->basis)) {
    basisfun::values(local, values, elem->basis);
    basisfun::gradients(local, lgrads, elem->basis);
  }
  values_valid = 1;
}

namespace {

using lanes::pair;

// The kernels of the first D directions in one pass over the local gradients: entry i
// of direction c is the sum over k of lgrad(k, i) grad_k[c], in that order from 0, as
// first_kernel makes it; two nodes at a time, each lane forming the same sum.
template <int D>
void all_kernels(dvector* (&lists)[3], int count, const dmatrix& lgrad, const dpoint3 (&grad)[4]) {
  // g[c][k] is component c of the gradient of coordinate k; gg holds the same number in both
  // lanes.
  double g[D][D];
  pair gg[D][D];
#pragma GCC unroll 3
  for (int c = 0; c < D; ++c)
#pragma GCC unroll 3
    for (int k = 0; k < D; ++k) {
      g[c][k] = c == 0 ? grad[k].x : c == 1 ? grad[k].y : grad[k].z;
      gg[c][k] = pair{g[c][k], g[c][k]};
    }
  const double* l[D];
#pragma GCC unroll 3
  for (int k = 0; k < D; ++k) l[k] = lgrad.row(k + 1);
  double* out[D];
#pragma GCC unroll 3
  // The vectors count from 1, so the address of entry 1 gives a pointer that counts from 0 like
  // the rows of lgrad.
  for (int c = 0; c < D; ++c) out[c] = &(*lists[c])[1];
  const int n = std::min(count, lgrad.cols);
  int i = 0;
  // With n = 3 this loop makes entries 0 and 1, and the scalar loop below makes entry 2.
  for (; i + 2 <= n; i += 2) {
    pair v[D];
#pragma GCC unroll 3
    for (int k = 0; k < D; ++k) v[k] = lanes::load(l[k] + i);
#pragma GCC unroll 3
    for (int c = 0; c < D; ++c) {
      pair s = {0, 0};
#pragma GCC unroll 3
      for (int k = 0; k < D; ++k) s += v[k] * gg[c][k];
      lanes::store(out[c] + i, s);
    }
  }
  for (; i < n; ++i) {
    double v[D];
#pragma GCC unroll 3
    for (int k = 0; k < D; ++k) v[k] = l[k][i];
#pragma GCC unroll 3
    for (int c = 0; c < D; ++c) {
      double s = 0;
#pragma GCC unroll 3
      for (int k = 0; k < D; ++k) s += v[k] * g[c][k];
      out[c][i] = s;
    }
  }
  // Nodes without a column in lgrad get 0, so that a reused list shows no older numbers.
  for (int c = 0; c < D; ++c)
    for (int j = n; j < count; ++j) out[c][j] = 0;
}

}  // namespace

void locator::direction_kernels(dvector& x, dvector& y, dvector& z, int count, const dmatrix& lgrad) {
  const int d = elem->dim;
  dvector* lists[3] = {&x, &y, &z};
  // The caller may have passed lgrads itself, which eval_basis fills, so this has to run before
  // lgrad is read.
  if (!values_valid) eval_basis();
  // all_kernels reads d rows and takes the address of entry 1 without checking, so it needs d rows
  // and at least one node. Other cases go to first_kernel, which limits itself to the rows there
  // are.
  if (d >= 1 && d <= 3 && lgrad.rows >= d && count > 0) {
    // Only the lists of the cell's own directions are sized and written; in a 2-D cell z keeps
    // what it held.
    for (int c = 0; c < d; ++c)
      if (lists[c]->length() != count) lists[c]->resize(count);
    if (d == 3)
      all_kernels<3>(lists, count, lgrad, grad);
    else if (d == 2)
      all_kernels<2>(lists, count, lgrad, grad);
    else
      all_kernels<1>(lists, count, lgrad, grad);
    return;
  }
  kernel_x(x, count, lgrad);
  if (d > 1) kernel_y(y, count, lgrad);
  if (d > 2) kernel_z(z, count, lgrad);
}

// Fills kx, ky and kz as far as the cell has directions, and leaves the basis values valid as
// well.
void locator::eval_gradients() {
  direction_kernels(kx, ky, kz, elem->nodes, lgrads);
  kernels_valid = 1;
}

// The reference tables are kept by their key, but the kernels are made again at each call, because
// they also depend on grad, which changes with the cell.
void locator::eval_basis_as(int b) {
  // Checked first, since b indexes the table of node counts on the next line.
  if (!is_basis_id(b)) basisfun::illegal_basis(b);
  altnodes = basisinfo.nodes[b];
  if (!alt_key.holds(local, b)) {
    basisfun::values(local, altvalues, b);
    basisfun::gradients(local, altgrads, b);
  }
  direction_kernels(altkx, altky, altkz, altnodes, altgrads);
}

// The chain rule: the derivative of basis function i in direction c is the sum over k of its local
// derivative times component c of grad[k]. On the linear triangle (0,0), (1,0), (0,1) the x
// components are -1 and 1, so the x kernel is -1, 1, 0.
void locator::first_kernel(dvector& list, int count, const dmatrix& lgrad, int c) {
  if (list.length() != count) list.resize(count);
  if (!values_valid) eval_basis();
  // A direction the cell does not have gives a zero derivative, not an error.
  if (c >= elem->dim) {
    list.fill(0);
    return;
  }
  int d = std::min<int>(elem->dim, lgrad.rows);
  double g[3] = {0, 0, 0};
  for (int k = 0; k < d; ++k) g[k] = coord(grad[k], c);
  int n = std::min(count, lgrad.cols);
  for (int i = 1; i <= n; ++i) {
    double s = 0;
    for (int k = 1; k <= d; ++k) s += lgrad(k, i) * g[k - 1];
    list[i] = s;
  }
  for (int i = n + 1; i <= count; ++i) list[i] = 0;
}

void locator::kernel_x(dvector& list, int count, const dmatrix& lgrad) { first_kernel(list, count, lgrad, 0); }
void locator::kernel_y(dvector& list, int count, const dmatrix& lgrad) { first_kernel(list, count, lgrad, 1); }
void locator::kernel_z(dvector& list, int count, const dmatrix& lgrad) { first_kernel(list, count, lgrad, 2); }

// Works at the current `local` and overwrites S11 to S33 at each call, so results for one basis
// must be used before another is asked for. In 1-D and 2-D the vectors of the absent directions
// are not touched.
void locator::second_locals(int b) {
  switch (elem->dim) {
    case 1:
      basisfun::second_derivs1(local, S11, b);
      break;
    case 2:
      basisfun::second_derivs2(local, S11, S12, S22, b);
      break;
    default:
      basisfun::second_derivs3(local, S11, S12, S13, S22, S23, S33, b);
      break;
  }
}

// Gives the weights that turn second local derivatives into the global one in directions p and q,
// counted from 0. With gradients (-1,-1) and (1,0) the xx weights are 1 for S11, -2 for S12 and 1
// for S22.
bool locator::second_factors(int p, int q, double (&c)[6]) const {
  int d = elem->dim;
  for (double& v : c) v = 0;
  if (p >= d || q >= d) return false;
  // Slot of the pair (a, b), a <= b, in the order 11, 12, 13, 22, 23, 33.
  static constexpr int kSlot[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
  for (int a = 0; a < d; ++a)
    for (int b = a; b < d; ++b) {
      double f = coord(grad[a], p) * coord(grad[b], q);
      // Only pairs with a <= b have a slot, so a mixed slot carries both orders, (a, b) and (b,
      // a).
      if (a != b) f += coord(grad[a], q) * coord(grad[b], p);
      c[kSlot[a][b]] = f;
    }
  return true;
}

// Makes one entry per basis function of b, which need not be the element's own basis. Entries past
// the length of S11 become 0.
void locator::second_kernel(dvector& list, int count, int b, int p, int q) {
  if (list.length() != count) list.resize(count);
  double c[6];
  if (!second_factors(p, q, c)) {
    list.fill(0);
    return;
  }
  second_locals(b);
  int d = elem->dim;
  int n = std::min(count, S11.length());
  for (int i = 1; i <= n; ++i) {
    double s = c[0] * S11[i];
    // The guards on d match second_locals, which fills S12 and S22 from 2-D on, and S13, S23 and
    // S33 in 3-D.
    if (d > 1) s += c[1] * S12[i] + c[3] * S22[i];
    if (d > 2) s += c[2] * S13[i] + c[4] * S23[i] + c[5] * S33[i];
    list[i] = s;
  }
  for (int i = n + 1; i <= count; ++i) list[i] = 0;
}

void locator::kernel_xx(dvector& list, int count, int b) { second_kernel(list, count, b, 0, 0); }
void locator::kernel_xy(dvector& list, int count, int b) { second_kernel(list, count, b, 0, 1); }
void locator::kernel_xz(dvector& list, int count, int b) { second_kernel(list, count, b, 0, 2); }
void locator::kernel_yy(dvector& list, int count, int b) { second_kernel(list, count, b, 1, 1); }
void locator::kernel_yz(dvector& list, int count, int b) { second_kernel(list, count, b, 1, 2); }
void locator::kernel_zz(dvector& list, int count, int b) { second_kernel(list, count, b, 2, 2); }

double locator::first_value(const dvector& u, int c) {
  int d = elem->dim;
  if (c >= d) return 0;
  // Has to precede the test of lgrads, which this call fills.
  if (!values_valid) eval_basis();
  const int* nodix = elem->nodix.buf;
  double sum = 0;
  // The kernels hold the same sums as the loop below; made once at the point, they
  // serve every derivative of every field there, and the test functions' too.
  if (lgrads.rows >= d) {
    // The first derivative asked for at a point makes the kernels of all the cell's directions;
    // later ones there only sum.
    if (!kernels_valid) eval_gradients();
    const dvector& kernel = c == 0 ? kx : c == 1 ? ky : kz;
    for (int i = 1; i <= elem->nodes; ++i) sum += kernel[i] * u[nodix[i]];
    return sum;
  }
  double g[3] = {0, 0, 0};
  for (int k = 0; k < d; ++k) g[k] = coord(grad[k], c);
  for (int i = 1; i <= elem->nodes; ++i) {
    double s = 0;
    for (int k = 1; k <= d; ++k) s += lgrads(k, i) * g[k - 1];
    sum += s * u[nodix[i]];
  }
  return sum;
}

// Unlike first_value this keeps nothing: each call evaluates the second local derivatives again,
// even at the same point.
double locator::second_value(const dvector& u, int p, int q) {
  double c[6];
  if (!second_factors(p, q, c)) return 0;
  second_locals(elem->basis);
  int d = elem->dim;
  const int* nodix = elem->nodix.buf;
  double sum = 0;
  for (int i = 1; i <= elem->nodes; ++i) {
    double s = c[0] * S11[i];
    if (d > 1) s += c[1] * S12[i] + c[3] * S22[i];
    if (d > 2) s += c[2] * S13[i] + c[4] * S23[i] + c[5] * S33[i];
    sum += s * u[nodix[i]];
  }
  return sum;
}

double locator::deriv_x(const dvector& u) { return first_value(u, 0); }
double locator::deriv_y(const dvector& u) { return first_value(u, 1); }
double locator::deriv_z(const dvector& u) { return first_value(u, 2); }
double locator::deriv_xx(const dvector& u) { return second_value(u, 0, 0); }
double locator::deriv_xy(const dvector& u) { return second_value(u, 0, 1); }
double locator::deriv_xz(const dvector& u) { return second_value(u, 0, 2); }
double locator::deriv_yy(const dvector& u) { return second_value(u, 1, 1); }
double locator::deriv_yz(const dvector& u) { return second_value(u, 1, 2); }
double locator::deriv_zz(const dvector& u) { return second_value(u, 2, 2); }

double locator::derivative(int direction, int kind, int third, const dvector& u) {
  if (third) {
    // Bases up to order 2 have no third derivative, so the answer is 0; higher orders halt the
    // run.
    if (basisinfo.order[elem->basis] <= 2) return 0;
    Thrower::run_halted("Third derivatives are not implemented");
  }
  if (!valid_selector(direction, kind))
    Thrower::internal_error(format_text("Bad Derivative selector (%d,%d)", direction, kind).c_str());
  if (kind == 0) return direction == 0 ? value(u) : first_value(u, direction - 1);
  // Both selectors count from 1 and the components from 0: direction 2 with kind 1 becomes (0, 1),
  // the xy derivative.
  return second_value(u, kind - 1, direction - 1);
}

// The counterpart of derivative() for the basis functions themselves: the same selectors, but one
// entry per element node instead of a sum with nodal data. The list belongs to the caller and is
// filled anew at each call.
void locator::derivative_kernel(dvector& list, int direction, int kind) {
  if (!valid_selector(direction, kind)) bad_selector(direction, kind, elem->basis);
  if (kind == 0 && direction == 0) {
    if (!values_valid) eval_basis();
    list.copy(values);
    return;
  }
  if (kind == 0)
    first_kernel(list, elem->nodes, lgrads, direction - 1);
  else
    second_kernel(list, elem->nodes, elem->basis, kind - 1, direction - 1);
}

// Prints the selector and basis on the thread's output before raising the error, whose own text
// does not contain them.
void locator::bad_selector(int direction, int kind, int basis) {
  std::fprintf(thread_out(), "BASIS_SEL (%d,%d) TYPE=%d\n", direction, kind, basis);
  Thrower::internal_error("BAD BASIS SELECTOR");
}
