// Element integration: the quadrature points of a cell and its faces, integrals,
// element vectors and matrices, boundary matrices and upwinded test functions.
#include <cmath>
#include <cstdio>

#include "baselib/numerics/numconst.h"
#include "baselib/numerics/specfun.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/element.h"
#include "engine/expr/eval_arrays.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/locator.h"
#include "engine/expr/tree_print.h"
#include "engine/record/guarded.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

constexpr const char* kNoRule = "Quadrature has not been initialized!";
// Speeds at or below the single-precision floor are taken as no flow.
const double kNoSpeed = static_cast<double>(static_cast<float>(numconst::float_min));

// Scratch stacks empty and root set for the time of one integration entry.
class entry_scope {
 public:
  // Nothing is saved here: entering cuts both stacks to length 0 and leaving does so again, with
  // root set to null if it was set. An entry begun inside another on the same evaluator would
  // therefore drop the outer one's scratch, so entries follow one another and do not nest.
  entry_scope(evaluator& ev, tree* t, bool set_root) : ev_(ev), set_root_(set_root) {
    ev.scratch_vecs.len = 0;
    ev.scratch_mxs.len = 0;
    if (set_root) ev.root = t;
  }
  // As a destructor this also runs when an exception unwinds the entry, so a fault in a term
  // leaves no scratch or root behind for the next one.
  ~entry_scope() {
    ev_.scratch_vecs.len = 0;
    ev_.scratch_mxs.len = 0;
    if (set_root_) ev_.root = nullptr;
  }
  entry_scope(const entry_scope&) = delete;
  entry_scope& operator=(const entry_scope&) = delete;

 private:
  evaluator& ev_;
  bool set_root_;
};

}  // namespace

void evaluator::zero_matrix(dmatrix& m, int rows, int cols) {
  evalarrays::fit_matrix(m, rows, cols);
  evalarrays::zero_fill(m);
}

// Prepares a cell for the volume integrals, which read vol_locs, nvol and nbasis as left here.
// When b differs from the cell's own basis, the test functions are those of b and nbasis is their
// number, while the cell keeps e.nodes for its fields.
void evaluator::volume_points(element& e, int b) {
  // The fields' values at the cell's nodes are asked for now: the points' basis
  // takes long enough for them to be at hand when the terms read them.
  if (values)
    for (int v = 1; v <= values->length(); ++v) {
      const dvector& u = (*values)[v];
      for (int i = 1; i <= e.nodes; ++i)
        if (const int node = e.nodix[i]; node >= 1 && node <= u.length()) __builtin_prefetch(&u.buf[node]);
    }
  // State of the previous cell is dropped before anything is evaluated: a leftover upwinded flag
  // or a pairing with a neighbour would otherwise carry over into this cell's terms.
  cur_elem = &e;
  nbasis = e.nodes;
  upwinded = 0;
  far_trial = 0;
  jump_delta = 1;
  val_apart = 0;
  across = nullptr;
  pair_point(nullptr);
  if (vol_rule.count == 0) Thrower::run_halted(kNoRule);
  // Counts and point numbers are cast to a byte, so a rule may have at most 255 points.
  nvol = static_cast<uint8_t>(vol_rule.count);
  if (vol_locs.top != nvol) vol_locs.resize(nvol, 0);
  e.qvolume = 0;
  const bool straight = locator::affine(e.xbasis);
  for (int k = 1; k <= nvol; ++k) {
    locator& loc = vol_locs[k];
    loc.set_element(e);
    // On an affine cell the later points are placed with the help of the first locator, so point 1
    // has to go through the full localize before them.
    if (straight && k > 1) loc.localize_affine(vol_rule.points[k], vol_locs[1]);
    else loc.localize(vol_rule.points[k]);
    loc.weight = vol_rule.weights[k] * loc.measure;
    // The weight already holds the cell's measure, so integrals only multiply by loc.weight, and
    // the sum of the weights is the cell's volume as the rule sees it.
    e.qvolume += loc.weight;
    loc.eval_basis();
    if (b != e.basis) {
      loc.eval_basis_as(b);
      nbasis = basisinfo.nodes[b];
    }
  }
  // The first point is made current so that a tree evaluated before any loop over the points has a
  // location.
  ipoint = 1;
  cur_loc = &vol_locs[1];
}

// Turns rule weight w into the face's area vector and scalar weight at one point. It reads
// loc.jac, so the locator must be localized first, and cur_elem for the dimension.
void evaluator::face_weights(locator& loc, int f, double w) {
  const auto& J = loc.jac;
  double A[3] = {0, 0, 0};
  int d = cur_elem->dim;
  if (d == 1) {
    // An end's normal points away from the cell: face f lies at the vertex other than f,
    // and the first local coordinate runs towards vertex 1.
    A[0] = (f == 1) == (J[0][0] > 0) ? -w : w;
  } else if (d == 2) {
    // The columns of the Jacobian are the edges from vertex 3 to vertices 1 and 2, and each normal
    // is an edge turned by a right angle. With vertices (1,0), (0,1), (0,0) the faces get (-1,0),
    // (0,-1) and (1,1) times w; the last has length 1.414, that of the slanted edge.
    double c1x = J[0][0], c1y = J[1][0], c2x = J[0][1], c2y = J[1][1];
    if (f == 1) {
      A[0] = -c2y;
      A[1] = c2x;
    } else if (f == 2) {
      A[0] = c1y;
      A[1] = -c1x;
    } else {
      A[0] = c2y - c1y;
      A[1] = c1x - c2x;
    }
    A[0] *= w;
    A[1] *= w;
  } else {
    dpoint3 c1{J[0][0], J[1][0], J[2][0]}, c2{J[0][1], J[1][1], J[2][1]}, c3{J[0][2], J[1][2], J[2][2]};
    // Each cross product is twice the area of a triangular face, hence the 0.5 below. The order of
    // the factors makes the four vectors sum to zero, so a change to one order would turn that
    // face against the others.
    dpoint3 a = f == 1 ? cross(c2, c3) : f == 2 ? cross(c3, c1) : f == 3 ? cross(c1, c2) : cross(c3 - c1, c2 - c1);
    A[0] = 0.5 * w * a.x;
    A[1] = 0.5 * w * a.y;
    A[2] = 0.5 * w * a.z;
  }
  for (int i = 0; i < 3; ++i) loc.area_vector[i] = A[i];
  double s = d == 1 ? w : std::sqrt(A[0] * A[0] + A[1] * A[1] + A[2] * A[2]);
  // The square root loses the sign of a negative rule weight, so it is put back; in one dimension
  // s is w itself and still has it.
  loc.weight = (w < 0 && d > 1) ? -s : s;
}

// Selector 0 gives the scalar weight, 1 to 3 the x, y or z component of the area vector, and any
// other value gives 0.
double evaluator::face_weight(const locator& loc, int selector) const {
  if (selector == 0) return loc.weight;
  if (selector >= 1 && selector <= 3) return loc.area_vector[selector - 1];
  return 0;
}

// Fills the point lists of all d + 1 faces and drops any pairing with a neighbour, so pair_face
// has to come after it.
void evaluator::surface_points(element& e) {
  cur_elem = &e;
  across = nullptr;
  if (surf_rule.count == 0) Thrower::run_halted(kNoRule);
  nsurf = static_cast<uint8_t>(surf_rule.count);
  int d = e.dim;
  for (int f = 1; f <= d + 1; ++f) {
    locvector& list = face_locs[f];
    if (list.top != nsurf) list.resize(nsurf, 0);
    for (int k = 1; k <= nsurf; ++k) {
      locator& loc = list[k];
      loc.set_element(e);
      // The face opposite vertex f: a 0 at position f among the rule point's coordinates.
      const lcoords& q = surf_rule.points[k];
      lcoords l;
      // With d = 2, f = 2 and rule coordinates (0.3, 0.7) the point becomes (0.3, 0, 0.7): j moves
      // on only where a rule coordinate is used.
      for (int i = 0, j = 0; i <= d; ++i) l.L[i] = i == f - 1 ? 0 : q.L[j++];
      loc.localize(l);
      face_weights(loc, f, surf_rule.weights[k]);
      loc.eval_basis();
      loc.side = static_cast<uint8_t>(f);
    }
  }
}

// Sets up the other evaluator's points on face f2 so that its point k lies at this one's point k
// on face f. Only this side records the pairing; partner() reads it.
void evaluator::pair_face(int f, evaluator& other, element& e2, int f2) {
  other.cur_elem = &e2;
  other.nsurf = nsurf;
  locvector& theirs = other.face_locs[f2];
  if (theirs.top != nsurf) theirs.resize(nsurf, 0);
  for (int k = 1; k <= nsurf; ++k) {
    locator& a = face_locs[f][k];
    locator& b = theirs[k];
    // Located by position: the two cells need not number the face's corners alike.
    b.set_element(e2);
    b.locate(a.point);
    const lcoords l = b.local;
    b.localize_at(l, a.point);
    b.eval_basis();
    // The weight is copied, not worked out from the neighbour's geometry, so both sides of the
    // face are summed with the same weights.
    b.weight = a.weight;
    b.side = static_cast<uint8_t>(f2);
  }
  across = &other;
  paired_face = static_cast<uint8_t>(f);
  across_face = static_cast<uint8_t>(f2);
}

locator* evaluator::partner() {
  if (point_far && cur_loc == point_near) return point_far;
  // The range of ipoint is tested before it is used as an index. Comparing locators then rules out
  // volume points and the other faces, whose point numbers may be the same.
  if (!across || ipoint < 1 || ipoint > nsurf || cur_loc != &face_locs[paired_face][ipoint]) return nullptr;
  return &across->face_locs[across_face][ipoint];
}

double evaluator::weighted_sum(tree* t, locvector& locs, int n) {
  double s = 0;
  // When the lanes succeed, lane_values counts from 0 and the locators from 1, so value k - 1
  // belongs to locator k. Otherwise the tree is walked at each point, which needs ipoint and
  // cur_loc set first.
  const bool lanes = point_lanes(t, locs, n);
  for (int k = 1; k <= n; ++k) {
    ipoint = static_cast<uint8_t>(k);
    cur_loc = &locs[k];
    s += cur_loc->weight * (lanes ? lane_values[k - 1] : eval(t));
  }
  return s;
}

double evaluator::volume_integral(tree* t) {
  entry_scope scope(*this, t, true);
  return weighted_sum(t, vol_locs, nvol);
}

double evaluator::surface_integral(tree* t, int f) {
  entry_scope scope(*this, t, true);
  return weighted_sum(t, face_locs[f], nsurf);
}

// Gives the integrals of t and of its square in one pass. Weights 0.5 and 0.5 with values 1 and 3
// give sum = 2 and sum2 = 5.
void evaluator::volume_moments(tree* t, double& sum, double& sum2) {
  entry_scope scope(*this, t, false);
  sum = sum2 = 0;
  const bool lanes = point_lanes(t, vol_locs, nvol);
  for (int k = 1; k <= nvol; ++k) {
    ipoint = static_cast<uint8_t>(k);
    cur_loc = &vol_locs[k];
    double v = lanes ? lane_values[k - 1] : eval(t), w = cur_loc->weight;
    sum += w * v;
    sum2 += w * v * v;
  }
}

void evaluator::vector_basis_integral(dvector2& out, tree* t) {
  entry_scope scope(*this, t, false);
  int n = t ? t->arity : 0;
  out.resize(n);
  for (int c = 1; c <= n; ++c) evalarrays::set_zeros(out[c], nbasis);
  dvector& u = take_vector();
  for (int k = 1; k <= nvol; ++k) {
    ipoint = static_cast<uint8_t>(k);
    cur_loc = &vol_locs[k];
    basis_vector(u, 0, false);
    dpoint3 v;
    eval_vector(v, t);
    const double comp[3] = {v.x, v.y, v.z};
    for (int c = 1; c <= n && c <= 3; ++c)
      for (int i = 1; i <= u.length() && i <= out[c].length(); ++i) out[c][i] += comp[c - 1] * u[i];
  }
}

void evaluator::basis_integral(dvector& out, tree* t) {
  entry_scope scope(*this, t, false);
  evalarrays::set_zeros(out, nbasis);
  dvector& u = take_vector();
  for (int k = 1; k <= nvol; ++k) {
    ipoint = static_cast<uint8_t>(k);
    cur_loc = &vol_locs[k];
    double w = cur_loc->weight;
    basis_vector_value(u, t);
    // A single value stands for the same contribution to every node; any other length has to match
    // the basis.
    if (u.length() == 1) {
      for (int i = 1; i <= out.length(); ++i) out[i] += u[1] * w;
    } else {
      if (u.length() != out.length()) Thrower::internal_error("MATRIX MISMATCH");
      for (int i = 1; i <= out.length(); ++i) out[i] += w * u[i];
    }
  }
}

// Walks sums, differences and signs down to the bintegral terms, each of which is multiplied by
// its own face weight or area component. The result is thus already weighted, and callers do not
// multiply by loc.weight again.
double evaluator::surface_value(tree* t) {
  if (!t) return 0;
  tree* saved = node;
  node = t;
  double v;
  switch (t->op) {
    case realzero:
      v = 0;
      break;
    case realval:
      v = t->rvalue;
      break;
    case negateop:
      v = -surface_value(t->child1);
      break;
    case passive:
      v = surface_value(t->child1);
      break;
    case addop:
    case subop: {
      double a = surface_value(t->child1);
      double b = surface_value(t->child2);
      v = t->op == addop ? a + b : a - b;
      break;
    }
    case bintegral:
      v = eval(t->child1) * face_weight(*cur_loc, t->dsel1);
      break;
    default:
      illegal_op(t);
  }
  node = saved;
  return v;
}

void evaluator::surface_basis_integral(dvector& out, tree* t, int f) {
  entry_scope scope(*this, t, false);
  evalarrays::set_zeros(out, cur_elem->nodes);
  for (int k = 1; k <= nsurf; ++k) {
    ipoint = static_cast<uint8_t>(k);
    cur_loc = &face_locs[f][k];
    double v = surface_value(t);
    const dvector& N = cur_loc->values;
    for (int i = 1; i <= out.length() && i <= N.length(); ++i) out[i] += v * N[i];
  }
}

// Adds one point's weighted matrix to out and returns true, or returns false with out unchanged
// when the columns differ and any_shape is off. The terms are first tried as a direct sum into
// out; only if that is declined is B built.
bool evaluator::add_point_matrix(dmatrix& out, dmatrix& B, tree* t, bool any_shape) {
  bool negated = false;
  if (t) {
    const int vecs = scratch_vecs.length();
    basis_terms.clear();
    gather_terms(t);
    const bool direct = add_direct_sum(out, t, any_shape);
    if (!direct) negated = combine_terms(B, t);
    // The stack is cut back only now because both ways of adding may still read vectors gathered
    // above; without the cut it would grow with every point.
    scratch_vecs.len = vecs;
    if (direct) return true;
  }
  if (!any_shape && B.cols != out.cols) {
    // combine_terms may leave the negative of the matrix in B. The sign is put right before
    // returning, since the caller inspects and prints B.
    if (negated) B.negate();
    return false;
  }
  // The negated sum is used only when B fits inside out; otherwise B is negated in place and takes
  // the general path.
  if (negated && B.rows <= out.rows && B.cols <= out.cols) {
    evalarrays::add_weighted_negated(out, cur_loc->weight, B);
    return true;
  }
  if (negated) B.negate();
  evalarrays::add_weighted(out, cur_loc->weight, B);
  return true;
}

void evaluator::element_vector(dmatrix& out, tree* t) {
  entry_scope scope(*this, t, true);
  zero_matrix(out, nbasis, 1);
  if (!t || t->op == realzero) return;
  dmatrix& B = take_matrix();
  for (int k = 1; k <= nvol; ++k) {
    ipoint = static_cast<uint8_t>(k);
    cur_loc = &vol_locs[k];
    add_point_matrix(out, B, t, true);
  }
}

void evaluator::element_matrix(dmatrix& out, tree* t) {
  entry_scope scope(*this, t, true);
  // Rows follow the test basis, which volume_points may have changed, and columns the cell's own
  // nodes.
  zero_matrix(out, nbasis, cur_elem->nodes);
  if (!t || t->op == realzero) return;
  dmatrix& B = take_matrix();
  for (int k = 1; k <= nvol; ++k) {
    ipoint = static_cast<uint8_t>(k);
    cur_loc = &vol_locs[k];
    if (add_point_matrix(out, B, t, false)) continue;
    // A point whose matrix has another shape may only contribute nothing.
    int64_t n = static_cast<int64_t>(B.rows) * B.cols;
    // An empty B passes as zero, while a NaN entry compares unequal to 0 and so leads to the
    // fault.
    bool zero = true;
    for (int64_t i = 0; i < n; ++i) zero = zero && B.data[i] == 0;
    if (zero) continue;
    FILE* f = thread_out();
    trees::print_tree(t, f, "VOL_JACOBIAN");
    std::fprintf(f, "VOL_JACOBIAN Array size mismatch\n");
    out.print(f, "JM", 10, 10);
    B.print(f, "JW", 10, 10);
    guarded::tree_fault(t, "VOL_JACOBIAN Array size mismatch");
  }
}

// One evaluation of t per point serves up to three matrices, each adding w * u[i] times a
// derivative of basis function j. A matrix whose flag is off is neither resized nor written.
void evaluator::element_gradient_matrices(dmatrix& mx, bool fx, dmatrix& my, bool fy, dmatrix& mz, bool fz,
                                          tree* t) {
  entry_scope scope(*this, t, true);
  dmatrix* m[3] = {&mx, &my, &mz};
  const bool flag[3] = {fx, fy, fz};
  int cols = cur_elem->nodes;
  for (int d = 0; d < 3; ++d)
    if (flag[d]) zero_matrix(*m[d], nbasis, cols);
  if (!t || t->op == realzero) return;
  dvector& u = take_vector();
  for (int k = 1; k <= nvol; ++k) {
    ipoint = static_cast<uint8_t>(k);
    cur_loc = &vol_locs[k];
    locator& loc = *cur_loc;
    basis_vector_value(u, t);
    if (!loc.kernels_valid) loc.eval_gradients();
    const dvector* grads[3] = {&loc.kx, &loc.ky, &loc.kz};
    double w = loc.weight;
    for (int d = 0; d < 3; ++d) {
      if (!flag[d]) continue;
      const dvector& g = *grads[d];
      dmatrix& M = *m[d];
      for (int i = 1; i <= u.length() && i <= M.rows; ++i)
        for (int j = 1; j <= cols && j <= g.length(); ++j) M(i, j) += w * u[i] * g[j];
    }
  }
}

void evaluator::surface_element_matrix(dmatrix& out, tree* t, int f) {
  entry_scope scope(*this, t, true);
  int n = cur_elem->nodes;
  zero_matrix(out, n, n);
  dvector& a = take_vector();
  for (int k = 1; k <= nsurf; ++k) {
    ipoint = static_cast<uint8_t>(k);
    cur_loc = &face_locs[f][k];
    surface_basis_array(a, t);
    if (a.length() > n) Thrower::internal_error("MATRIX MISMATCH");
    const dvector& N = cur_loc->values;
    // Rows go with the basis values N and columns with the array from t. No weight is applied in
    // this loop, and an array shorter than n leaves the remaining columns zero.
    for (int j = 1; j <= N.length() && j <= n; ++j)
      for (int i = 1; i <= a.length(); ++i) out(j, i) += a[i] * N[j];
  }
}

// Adds to out without clearing it, so the caller must size and zero it beforehand. q picks the x,
// y or z derivative; another q adds nothing.
void evaluator::add_surface_gradient_matrix(dmatrix& out, tree* t, int f, int q) {
  entry_scope scope(*this, t, false);
  if (!t || t->op == realzero || q < 1 || q > 3) return;
  for (int k = 1; k <= nsurf; ++k) {
    ipoint = static_cast<uint8_t>(k);
    cur_loc = &face_locs[f][k];
    locator& loc = *cur_loc;
    const double v = surface_value(t);
    if (v == 0) continue;
    if (!loc.kernels_valid) loc.eval_gradients();
    const dvector& g = q == 1 ? loc.kx : q == 2 ? loc.ky : loc.kz;
    const dvector& N = loc.values;
    for (int i = 1; i <= N.length() && i <= out.rows; ++i)
      for (int j = 1; j <= g.length() && j <= out.cols; ++j) out(i, j) += v * N[i] * g[j];
  }
}

// Scales the streamline term by xi = coth(P) - 1/P with P = s * h / (2|a|). For a = 0.01, speed 1,
// h = 0.2, UPFACTOR 1 and two dimensions, xi is 0.9 and the result 0.045.
double evaluator::upwind_factor(double a, const dpoint3& v, double h) {
  double s = std::sqrt(dot(v, v));
  if (s <= kNoSpeed) return 0;
  double xi;
  // Here P is above 5 and coth(P) is within 0.0001 of 1, so it is taken as 1. This also handles a
  // = 0 for positive h and keeps the exponential below from overflowing.
  if (h * s > 10 * std::fabs(a)) {
    xi = 1 - 2 * std::fabs(a) / (h * s);
  } else {
    double P = std::fabs(s * 0.5 * h / a);
    if (P >= 0.1) {
      double e = std::exp(2 * P);
      xi = (e + 1) / (e - 1) - 1 / P;
    } else {
      // For small P, coth(P) and 1/P are large and nearly equal, so their difference would lose
      // digits; the first two terms of its series are used instead.
      xi = (P / 3) * (1 - P * P / 15);
    }
  }
  double upfactor = problem ? problem->UPFACTOR : 1;
  return upfactor * 0.5 * h * xi / s / cur_elem->dim;
}

// Must follow volume_points, which clears the upwinded flag and places the points. A null V
// switches upwinding off for the cell.
void evaluator::upwind_basis(tree* D, tree* V, double x) {
  if (!V) {
    upwinded = 0;
    return;
  }
  upwinded = 1;
  int d = cur_elem->dim;
  for (int k = 1; k <= nvol; ++k) {
    ipoint = static_cast<uint8_t>(k);
    cur_loc = &vol_locs[k];
    locator& loc = *cur_loc;
    double a = eval(D);
    dpoint3 v;
    eval_vector(v, V);
    double J = loc.measure;
    // A length is recovered from the cell's measure: in two dimensions J = 0.04 gives h = 0.2.
    double h = d == 1 ? J : d == 2 ? std::sqrt(std::fabs(J)) : cube_root(J, std::sqrt(std::fabs(J)));
    double tau = upwind_factor(a, v, h) * x;
    if (!loc.values_valid) loc.eval_basis();
    if (!loc.kernels_valid) loc.eval_gradients();
    int n = loc.values.length();
    if (loc.values2.length() != n) loc.values2.resize(n);
    for (int i = 1; i <= n; ++i) {
      double s = v.x * loc.kx[i];
      if (d > 1) s += v.y * loc.ky[i];
      if (d > 2) s += v.z * loc.kz[i];
      // The shifted functions go to values2, so the plain basis in values stays as it was for
      // interpolating fields.
      loc.values2[i] = loc.values[i] + tau * s;
    }
  }
}
