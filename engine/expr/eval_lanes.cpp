// Scalar values of one tree at every quadrature point of a cell at once: each node is
// visited once for all the points, doing on each point what the walk point by point
// does, so the values are the same bits; a node whose operands are the same at every
// point (constants, the time, a region's parameters) is worked out once for all of
// them, as each point would have worked it out. Trees whose nodes change the evaluator's
// state beyond the status bits (branch history, sums, stores, calls, draws) are left
// to the walk, as is any point where a rule would stop with a message: the walk then
// stops at the point and node it always did.
#include <cmath>

#include "baselib/numerics/numconst.h"
#include "engine/expr/element.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/locator.h"
#include "engine/expr/paramtable.h"
#include "engine/record/guarded.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

// What a node's lanes hold: no values (the walk is needed), a value per point, or one
// value at every point.
constexpr int kFailed = 0;
constexpr int kVarying = 1;
constexpr int kUniform = 2;

void fill(double* out, int n, double v) {
  for (int k = 0; k < n; ++k) out[k] = v;
}

// The derivative selectors a field leaf reads without a message: a value, a first
// or a second derivative.
bool plain_selector(const tree* t) {
  const int d = t->dsel1, k = t->dsel2;
  return t->dsel3 == 0 && d <= 3 && k <= 3 && (k == 0 || d > 0);
}

}  // namespace

bool evaluator::point_lanes(tree* t, locvector& locs, int n) {
  if (n < 1 || !has_cell()) return false;
  if (lane_values.size() < static_cast<size_t>(2 * n)) lane_values.resize(static_cast<size_t>(2 * n));
  const uint8_t prior_status = status;
  locator* const prior_loc = cur_loc;
  lane_points = &locs;
  lane_count = n;
  const bool done = lanes_node(t, 0) != kFailed;
  lane_points = nullptr;
  cur_loc = prior_loc;
  if (!done) status = prior_status;
  return done;
}

int evaluator::lanes_node(tree* t, size_t at) {
  if (!t) {
    fill(&lane_values[at], lane_count, 0);
    return kUniform;
  }
  if (t->valueclass != Scalar) return kFailed;
  ++depth;
  tree* saved = node;
  node = t;
  int done = kFailed;
  switch (t->opclass) {
    case leafop:
      done = lanes_leaf(t, at);
      break;
    case unop:
      done = lanes_unary(t, at);
      break;
    case binop:
      done = lanes_binary(t, at);
      break;
    default:
      break;
  }
  --depth;
  node = saved;
  return done;
}

int evaluator::lanes_leaf(tree* t, size_t at) {
  const int n = lane_count;
  locvector& locs = *lane_points;
  double* out = &lane_values[at];
  switch (t->op) {
    case realzero:
    case realval:
    case tcoord:
    case deltat:
    case dotwate:
    case stageval:
    case lambda:
    case mode:
      fill(out, n, eval_leaf(t));
      return kUniform;
    case xcoord:
      for (int k = 0; k < n; ++k) out[k] = locs[k + 1].point.x;
      return kVarying;
    case ycoord:
      for (int k = 0; k < n; ++k) out[k] = locs[k + 1].point.y;
      return kVarying;
    case zcoord:
      for (int k = 0; k < n; ++k) out[k] = locs[k + 1].point.z;
      return kVarying;
    case voljac:
      for (int k = 0; k < n; ++k) out[k] = locs[k + 1].measure;
      return kVarying;
    case varble:
    case vardot: {
      const int history = t->op == varble ? static_cast<int>(t->child1_word) : 0;
      const dvector2* source = t->op == varble ? values : rates;
      if (history > 0 && history <= 4) source = &problem->old_levels[4 - history];
      // The walk's messages of a wrong variable or selector are left to it.
      if (history <= 4 && (!source || t->ivalue < 1 || t->ivalue > source->length())) return kFailed;
      if (!plain_selector(t)) return kFailed;
      for (int k = 0; k < n; ++k) {
        cur_loc = &locs[k + 1];
        out[k] = field_value(t, t->op == varble ? values : rates, history);
      }
      return kVarying;
    }
    case param:
      return lanes_node(params->compartment_tree(t->ivalue, compartment()), at);
    case stageparam: {
      const int i = problem->stage >= 1 ? t->ivalue + problem->stage - 1 : t->ivalue;
      return lanes_node(params->compartment_tree(i, compartment()), at);
    }
    default:
      return kFailed;
  }
}

int evaluator::lanes_unary(tree* t, size_t at) {
  // A draw, an element of an array and a boundary position are no functions of the
  // operand alone.
  if (t->op == randomf || t->op == arrayix || t->op == bxposop || t->op == byposop || t->op == bzposop) return kFailed;
  const int kind = lanes_node(t->child1, at);
  if (kind == kFailed) return kFailed;
  const int n = kind == kUniform ? 1 : lane_count;
  double* x = &lane_values[at];
  uint8_t bits = 0;
  for (int k = 0; k < n; ++k) {
    const guarded::value v = guarded::unary(t->op, t->ivalue, x[k]);
    if (v.f != guarded::no_fault) {
      if (v.f == guarded::not_numeric || v.f == guarded::illegal_argument || guarded::raises(v.f)) return kFailed;
      bits |= static_cast<uint8_t>(guarded::status_bits(v.f));
    }
    x[k] = v.v;
  }
  status |= bits;
  if (kind == kUniform) fill(x, lane_count, x[0]);
  return kind;
}

int evaluator::lanes_binary(tree* t, size_t at) {
  switch (t->op) {
    case addop:
    case subop:
    case mulop:
    case divop:
    case modop:
    case powerop:
    case atan2op:
    case urampf:
    case ltnop:
    case leqop:
    case equop:
    case neqop:
    case geqop:
    case gtrop:
    case logor:
    case logand:
      break;
    default:
      return kFailed;
  }
  const size_t right = at + static_cast<size_t>(lane_count);
  if (lane_values.size() < right + static_cast<size_t>(lane_count))
    lane_values.resize(right + static_cast<size_t>(lane_count));
  const int left_kind = lanes_node(t->child1, at);
  if (left_kind == kFailed) return kFailed;
  const int right_kind = lanes_node(t->child2, right);
  if (right_kind == kFailed) return kFailed;
  const int kind = left_kind == kUniform && right_kind == kUniform ? kUniform : kVarying;
  const int n = kind == kUniform ? 1 : lane_count;
  double* l = &lane_values[at];
  const double* r = &lane_values[right];
  if (!binary_lanes(t->op, l, r, n)) return kFailed;
  if (kind == kUniform) fill(l, lane_count, l[0]);
  return kind;
}

bool evaluator::binary_lanes(int op, double* l, const double* r, int n) {
  switch (op) {
    case addop:
      for (int k = 0; k < n; ++k) l[k] = l[k] + r[k];
      return true;
    case subop:
      for (int k = 0; k < n; ++k) l[k] = l[k] - r[k];
      return true;
    case mulop:
      for (int k = 0; k < n; ++k) l[k] = l[k] * r[k];
      return true;
    case divop: {
      uint8_t bits = 0;
      for (int k = 0; k < n; ++k) {
        const guarded::value v = guarded::divide(l[k], r[k]);
        if (v.f == guarded::divide_guard) {
          if (problem && problem->divtrap) return false;
          bits |= static_cast<uint8_t>(guarded::status_bits(v.f));
        }
        l[k] = v.v;
      }
      status |= bits;
      return true;
    }
    case modop:
      for (int k = 0; k < n; ++k) l[k] = std::fmod(l[k], r[k]);
      return true;
    case powerop:
      for (int k = 0; k < n; ++k) {
        const guarded::value v = guarded::power(l[k], r[k]);
        if (!v.ok()) return false;
        l[k] = v.v;
      }
      return true;
    case atan2op:
      for (int k = 0; k < n; ++k) {
        const double a = std::atan2(l[k], r[k]);
        l[k] = a < 0 ? a + numconst::two_pi : a;
      }
      return true;
    case urampf:
      for (int k = 0; k < n; ++k) l[k] = l[k] < 0 ? 0 : r[k] < 0 ? l[k] / (l[k] - r[k]) : 1;
      return true;
    case ltnop:
      for (int k = 0; k < n; ++k) l[k] = l[k] < r[k] ? 1 : 0;
      return true;
    case leqop:
      for (int k = 0; k < n; ++k) l[k] = l[k] <= r[k] ? 1 : 0;
      return true;
    case equop:
      for (int k = 0; k < n; ++k) l[k] = l[k] == r[k] ? 1 : 0;
      return true;
    case neqop:
      for (int k = 0; k < n; ++k) l[k] = l[k] != r[k] ? 1 : 0;
      return true;
    case geqop:
      for (int k = 0; k < n; ++k) l[k] = l[k] >= r[k] ? 1 : 0;
      return true;
    case gtrop:
      for (int k = 0; k < n; ++k) l[k] = l[k] > r[k] ? 1 : 0;
      return true;
    case logor:
      for (int k = 0; k < n; ++k) l[k] = l[k] > 0 || r[k] > 0 ? 1 : 0;
      return true;
    default:  // logand
      for (int k = 0; k < n; ++k) l[k] = l[k] > 0 && r[k] > 0 ? 1 : 0;
      return true;
  }
}
