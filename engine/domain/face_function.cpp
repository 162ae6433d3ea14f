// The surface function of a side wall and its gradient, built as trees from the wall's 2-D edge.
#include <cmath>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/edges.h"
#include "engine/domain/facevec.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treesimp.h"
#include "engine/record/tree.h"

namespace {

tree* num(double v) { return compose(v); }
tree* X() { return new tree(1); }
tree* Y() { return new tree(2); }
tree* add(tree* a, tree* b) { return compose(addop, a, b); }
tree* sub(tree* a, tree* b) { return compose(subop, a, b); }
tree* mul(double k, tree* a) { return compose(mulop, num(k), a); }

// Frees what it holds unless released: a failing simplification loses no node.
struct held {
  explicit held(tree* p) : t(p) {}
  ~held() { trees::destruct(t); }
  held(const held&) = delete;
  held& operator=(const held&) = delete;
  tree* release() {
    tree* p = t;
    t = nullptr;
    return p;
  }
  tree* t;
};

// F and its gradient of a circle or ellipse; a tilted one in the ellipse's own frame,
// u = c (X - xc) + s (Y - yc), v = c (Y - yc) - s (X - xc).
void ellipse_wall(const arc_spec& arc, held& f, held& g) {
  double ra = arc.rad[0], rb = arc.rad[1], xc = arc.center.x, yc = arc.center.y;
  double p = rb / ra, q = ra / rb;
  auto dx = [&] { return sub(X(), num(xc)); };
  auto dy = [&] { return sub(Y(), num(yc)); };
  if (!arc.tilted) {
    f.t = sub(add(mul(p * 0.5, compose(square, dx())), mul(q * 0.5, compose(square, dy()))), num(ra * rb * 0.5));
    g.t = new tree(mul(p, dx()), mul(q, dy()), num(0));
  } else {
    double c = arc.tilt_cos, s = arc.tilt_sin;
    auto u = [&] { return add(mul(c, dx()), mul(s, dy())); };
    auto v = [&] { return sub(mul(c, dy()), mul(s, dx())); };
    f.t = sub(add(mul(p * 0.5, compose(square, u())), mul(q * 0.5, compose(square, v()))), num(ra * rb * 0.5));
    g.t = new tree(sub(mul(p * c, u()), mul(q * s, v())), add(mul(p * s, u()), mul(q * c, v())), num(0));
  }
  if (arc.dang < 0) {
    f.t = compose(negateop, f.t);
    g.t = compose(negateop, g.t);
  }
}

// The wall's front is laid out on the plane of the arc's chord and the height: an
// elliptic arc whose way at an end points back across its chord folds over itself
// there, and its wall can take no mesh. A circular arc of at most a half turn cannot.
void refuse_folded_wall(const edgerec& edge) {
  const arc_spec& arc = edge.arc;
  const double t0 = arc.ang, t1 = arc.ang + arc.dang, way = arc.dang < 0 ? -1 : 1;
  const dpoint chord = arc.point_at(t1) - arc.point_at(t0);
  for (double t : {t0, t1}) {
    const dpoint d = arc.from_frame(dpoint{-arc.rad[0] * std::sin(t), arc.rad[1] * std::cos(t)});
    if (way * (d.x * chord.x + d.y * chord.y) > 0) continue;
    Thrower::parse_error(edge.source,
                         "The side wall of this elliptic ARC cannot be meshed: at one end the arc turns back across "
                         "its chord\nSplit it into two ARCs about the same CENTER, meeting at a point between its ends, "
                         "or bring its two radii closer together");
  }
}

// Simplified and classified, then stored in the face (replacing what it held).
void store(tree*& slot, held& built, modifier& mod) {
  tree* t = treesimp::simplify(mod, built.release());
  held simplified(t);
  mod.changed = 0;
  treeclas::classify_value(mod, simplified.t);
  trees::destruct(slot);
  slot = simplified.release();
}

}  // namespace

namespace mesher3 {

void face_function(facerec& face, const edgerec& edge, modifier& mod) {
  TRACE("mesher3::face_function");
  held f(nullptr), g(nullptr);
  switch (edge.type) {
    case line_curve: {
      double a = edge.line_params[0], b = edge.line_params[1], c = edge.line_params[2];
      f.t = add(add(compose(mulop, num(a), X()), compose(mulop, num(b), Y())), num(c));
      g.t = new tree(num(a), num(b), num(0));
      break;
    }
    case erc_curve:
      refuse_folded_wall(edge);
      [[fallthrough]];
    case arc_curve:
      ellipse_wall(edge.arc, f, g);
      break;
    case cubic_curve:
      f.t = new tree(cubicf, 0);
      g.t = new tree(cubicg, 0);
      set_spline_node(f.t, &edge.spline);
      set_spline_node(g.t, &edge.spline);
      break;
    default:
      Thrower::internal_error("Illegal Boundary Shape");
  }
  store(face.surface, f, mod);
  store(face.gradient, g, mod);
}

}  // namespace mesher3
