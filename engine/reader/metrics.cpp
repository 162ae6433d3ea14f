// Coordinate metrics: systems and their names, the derivative operators of the
// coordinates, the scale factors and the derivatives of the unit base vectors.
#include "engine/reader/metrics.h"

#include <cstring>

#include <strings.h>

#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treesimp.h"
#include "engine/reader/idtable.h"
#include "engine/record/metricrec.h"
#include "engine/record/tree.h"

namespace {

struct system_row {
  const char* name;
  int dimension;  // 0: the hint's
  geometry_kind geometry;
  int axis;
};

const system_row kSystems[] = {
    {"CARTESIAN", 0, cartesian, 0},   {"CARTESIAN1", 1, cartesian, 0}, {"CARTESIAN2", 2, cartesian, 0},
    {"CARTESIAN3", 3, cartesian, 0},  {"CYLINDER", 0, cylinder, 1},    {"XCYLINDER", 0, cylinder, 1},
    {"YCYLINDER", 0, cylinder, 2},    {"CYLINDER1", 1, cylinder, 1},   {"CYLINDER2", 2, cylinder, 1},
    {"XCYLINDER2", 2, cylinder, 1},   {"YCYLINDER2", 2, cylinder, 2},  {"CYLINDER3", 3, cylinder, 1},
    {"XCYLINDER3", 3, cylinder, 1},   {"YCYLINDER3", 3, cylinder, 2},  {"SPHERE", 0, sphere, 0},
    {"SPHERE1", 1, sphere, 0},        {"SPHERE2", 2, sphere, 0},       {"SPHERE3", 3, sphere, 0},
};

void set_names(bstringvector& names, const char* a, const char* b, const char* c, const char* t) {
  names.resize(4);
  names[1].assign(a);
  names[2].assign(b);
  names[3].assign(c);
  names[4].assign(t);
}

// Kind by dimension 1..3 from the first of three consecutive kinds.
metric_kind by_dimension(metric_kind first, int dimension) {
  int d = dimension < 1 ? 1 : dimension > 3 ? 3 : dimension;
  return static_cast<metric_kind>(first + d - 1);
}

// The derivative operator "D" + names[a] (+ names[b]): along a, then b. Two labels
// alike (coordinates named X and XX) come of the script's names: with a place to
// point at they are its error.
void derivative(SYMtable& table, const bstringvector& names, int a, int b, name_entries* owner,
                const textlocator* where) {
  static const bstringvector none;
  bstring label;
  metrics::dlabel(label, "D", a, b, 0, 0, names, none);
  if (where && idtable::lookup(table, label)) Thrower::parse_error(*where, "DUPLICATE OPERATOR NAME");
  idtable::add_operator(table, label.c_str(), deriv, a, b, 1, 0, DifferentialOp, owner);
}

// ---- trees ---------------------------------------------------------------------

tree* one() { return new tree(1.0); }

// A leaf of coordinate k (1 x, 2 y, 3 z) named as the problem names it.
tree* coordinate(bstringvector& names, int k) {
  tree* t = new tree(k);
  t->name = &names[k];
  return t;
}

tree* times(tree* a, tree* b) { return compose(mulop, a, b); }
tree* over(tree* a, tree* b) { return compose(divop, a, b); }
tree* sine(tree* a) { return compose(sinop, a); }
tree* square_of(tree* a) { return compose(square, a); }

// d f / d x_k over a copy of f.
tree* derivative_of(const tree* f, int k) {
  tree* d = compose(deriv, f ? trees::copy(f) : one());
  d->dsel1 = static_cast<uint8_t>(k);
  return d;
}

tree* copy_of(const tree* t) { return t ? trees::copy(t) : one(); }

// Component k of a simplified vector tree, as a new tree.
tree* component(const tree* v, int k) {
  if (!v || v->op == nullvector) return new tree(0.0);
  if (v->op == vector) {
    const tree* c[3] = {v->child1, v->child2, v->child3};
    return c[k - 1] ? trees::copy(c[k - 1]) : new tree(0.0);
  }
  return compose(static_cast<treeops>(vxcomp + k - 1), trees::copy(v));
}

struct factors {
  tree* h[4] = {};
  tree* m[4] = {};
  tree* jacobian = nullptr;
  tree* vfactor = nullptr;
};

// Every factor of the table of metric kinds; each entry a tree of its own.
factors factor_trees(metricrec& m, bstringvector& names) {
  factors f;
  auto all = [&](auto h1, auto h2, auto h3, auto m1, auto m2, auto m3, auto jac, auto vol) {
    f.h[1] = h1();
    f.h[2] = h2();
    f.h[3] = h3();
    f.m[1] = m1();
    f.m[2] = m2();
    f.m[3] = m3();
    f.jacobian = jac();
    f.vfactor = vol();
  };
  auto x = [&] { return coordinate(names, 1); };
  auto y = [&] { return coordinate(names, 2); };
  switch (m.kind) {
    case cart1d:
    case cart2d:
    case cart3d:
      all(one, one, one, one, one, one, one, one);
      break;
    case cyl1d:
    case cyl3d:
      all(one, x, one, x, one, x, x, x);
      break;
    case sphere1d: {
      auto r2 = [&] { return square_of(x()); };
      all(one, r2, one, r2, one, r2, r2, r2);
      break;
    }
    case cyl2x:
    case cyl2y: {
      // R is the second coordinate when the axis lies along the first.
      auto r = [&] { return m.kind == cyl2x ? y() : x(); };
      auto turn = [&] { return times(new tree(m.full_turn), r()); };
      all(one, one, r, r, r, one, r, turn);
      break;
    }
    case sphere2d:
    case sphere3d: {
      auto rsin = [&] { return times(x(), sine(y())); };
      auto r2sin = [&] { return times(square_of(x()), sine(y())); };
      all(one, x, rsin, r2sin, rsin, x, r2sin, r2sin);
      break;
    }
    default:
      Thrower::internal_error("USER METRIC UNIMPLEMENTED");
  }
  return f;
}

}  // namespace

namespace metrics {

void cartesian_names(metricrec& m, bstringvector& names) {
  m.geomkind = cartesian;
  m.kind = by_dimension(cart1d, m.dimension);
  set_names(names, "X", "Y", "Z", "T");
}

void cylinder_names(metricrec& m, int axis, bstringvector& names) {
  m.geomkind = cylinder;
  m.axis = axis;
  if (m.dimension == 2) {
    m.kind = axis == 2 ? cyl2y : cyl2x;
    if (axis == 2)
      set_names(names, "R", "Z", "PHI", "T");
    else
      set_names(names, "Z", "R", "PHI", "T");
  } else {
    m.kind = m.dimension == 1 ? cyl1d : cyl3d;
    set_names(names, "R", "PHI", "Z", "T");
  }
}

void sphere_names(metricrec& m, bstringvector& names) {
  m.geomkind = sphere;
  m.kind = by_dimension(sphere1d, m.dimension);
  set_names(names, "R", "THETA", "PHI", "T");
}

std::vector<const char*> system_names() {
  std::vector<const char*> out;
  for (const system_row& s : kSystems) out.push_back(s.name);
  return out;
}

bool is_system_name(const char* word) {
  if (!word) return false;
  for (const system_row& s : kSystems)
    if (strcasecmp(word, s.name) == 0) return true;
  return strcasecmp(word, "SPECIAL") == 0;
}

int get_metric(metricrec& m, const char* system, int hint, bstringvector& names) {
  TRACE("metrics::get_metric");
  names.resize(4);
  m.dimension = hint < 1 ? 2 : hint;
  if (std::strcmp(system, "SPECIAL") == 0) {
    m.dimension = hint;
    if (hint >= 1 && hint <= 3) m.kind = by_dimension(user1d, hint);
    return m.dimension;
  }
  for (const system_row& s : kSystems) {
    if (std::strcmp(system, s.name) != 0) continue;
    if (s.dimension) m.dimension = s.dimension;
    if (s.geometry == cartesian) cartesian_names(m, names);
    if (s.geometry == cylinder) cylinder_names(m, s.axis, names);
    if (s.geometry == sphere) sphere_names(m, names);
    return m.dimension;
  }
  m.dimension = 0;
  return 0;
}

void dlabel(bstring& out, const char* prefix, int a, int b, int c, int d, const bstringvector& names,
            const bstringvector& other) {
  out.assign(prefix);
  if (a) {
    out.append(names[a]);
    if (b) {
      out.append(names[b]);
      if (c) out.append(names[c]);
    }
  }
  if (d) out.append(other[d]);
}

void coords(metricrec& m, SYMtable& table, bstringvector& names, name_entries* owner, const textlocator* where) {
  TRACE("metrics::coords");
  if (m.kind == nometric) get_metric(m, "CARTESIAN", 2, names);
  // Each coordinate with its first and second derivatives, then the mixed ones with
  // every coordinate before it: DX DXX, DY DYY DXY DYX, DZ DZZ DXZ DZX DYZ DZY.
  for (int k = 1; k <= m.dimension && k <= 3; ++k) {
    idtable::add_coordinate(table, names[k].c_str(), k, owner, where);
    derivative(table, names, k, 0, owner, where);
    derivative(table, names, k, k, owner, where);
    for (int j = 1; j < k; ++j) {
      derivative(table, names, j, k, owner, where);
      derivative(table, names, k, j, owner, where);
    }
  }
  m.time_entered = 0;
  derivative(table, names, 4, 0, owner, where);
  m.built = 1;
  factors f = factor_trees(m, names);
  m.h1 = f.h[1];
  m.h2 = f.h[2];
  m.h3 = f.h[3];
  m.m1 = f.m[1];
  m.m2 = f.m[2];
  m.m3 = f.m[3];
  m.jacobian = f.jacobian;
  m.vfactor = f.vfactor;
  curvilinear_factors(m);
}

void timecoord(metricrec& m, SYMtable& table, bstringvector& names, name_entries* owner,
               const textlocator* where) {
  TRACE("metrics::timecoord");
  if (m.time_entered) return;
  idtable::add_coordinate(table, names[4].c_str(), 4, owner, where);
  // The coordinates may have registered this label already, when the time was named
  // before they were built; a second registration would be a duplicate.
  bstring label("D");
  label.append(names[4]);
  if (names[4].compare("T") != 0 && !idtable::lookup(table, label)) derivative(table, names, 4, 0, owner, where);
  m.time_entered = 1;
}

void curvilinear_factors(metricrec& m) {
  TRACE("metrics::curvilinear_factors");
  modifier mod(m.problem, 0, 0);
  const tree* h[4] = {nullptr, m.h1, m.h2, m.h3};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      tree* c[4] = {nullptr, new tree(0.0), new tree(0.0), new tree(0.0)};
      if (i == j) {
        for (int k = 1; k <= 3; ++k)
          if (k != i) {
            trees::destruct(c[k]);
            c[k] = compose(negateop, over(derivative_of(h[i], k), copy_of(h[k])));
          }
      } else {
        trees::destruct(c[j]);
        c[j] = over(derivative_of(h[j], i), copy_of(h[i]));
      }
      trees::destruct(m.E[i][j]);
      m.E[i][j] = treesimp::simplify(mod, new tree(c[1], c[2], c[3]));
    }
  for (int i = 1; i <= 3; ++i) {
    tree* sum = compose(addop,
                        compose(addop, over(component(m.E[i][1], 1), copy_of(m.h1)),
                                over(component(m.E[i][2], 2), copy_of(m.h2))),
                        over(component(m.E[i][3], 3), copy_of(m.h3)));
    trees::destruct(m.div[i]);
    m.div[i] = treesimp::simplify(mod, sum);
  }
  for (int j = 1; j <= 3; ++j) {
    bool flat = true;
    for (int i = 1; i <= 3; ++i) flat = flat && m.E[i][j] && m.E[i][j]->op == nullvector;
    m.F[j] = flat ? 0 : 1;
  }
}

}  // namespace metrics
