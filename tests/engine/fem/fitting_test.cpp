// Fits and integrals on small meshes: FIT reproduces a field of the basis space, SAVE
// and LUMP, global extremes, TIME_INTEGRAL, a surface integral that counts a face
// between two selected regions once, boundary positions and undefined selectors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/fem/fit_ops.h"
#include "engine/record/tree.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "tests/engine/fem/box_mesh.h"
#include "tests/engine/fem/grid_fixture.h"
#include "tests/engine/solve/pool_owner.h"

namespace {

tree* leaf(treeops op) { return new tree(op, 0); }
tree* num(double v) { return new tree(v); }

class Fits : public GridTest {
 protected:
  // A one-region square meshed in the basis, and a fit record of the kind over `t`.
  fitrec& square(int basis, tree* t, int kind, tree* second = nullptr) {
    EXPECT_EQ(grid2(with_u("REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE"), 6, basis).kind, 0);
    rec->make_fitrees(basis);
    fitting& table = rec->formulas->fit_table;
    const int k = table.make_fit(t, second, kind);
    fitrec& f = *table.record(k);
    f.problem = rec.get();
    f.region_trees.push(trees::copy(t));
    fitcache& cache = rec->fit_cache;
    const int n = table.used;
    cache.valid.resize(n);
    cache.has_arguments.resize(n);
    cache.values.resize(n);
    cache.extra.resize(n);
    cache.points.resize(n);
    cache.nodal.resize(n);
    rec->fit_basis.resize(n);
    for (int i = 1; i <= n; ++i) cache.valid[i] = cache.has_arguments[i] = 0;
    return f;
  }

  evaluator& ev() {
    evaluator& e = fit_ops::fit_evaluator(rec.get());
    e.values = &rec->solution;
    e.time = 0;
    return e;
  }
};

// x + 2y, and x^2 + xy for the quadratic basis.
tree* field(int basis) {
  if (basis == tri3) return compose(addop, leaf(xcoord), compose(mulop, num(2), leaf(ycoord)));
  return compose(addop, compose(mulop, leaf(xcoord), leaf(xcoord)), compose(mulop, leaf(xcoord), leaf(ycoord)));
}

double field_at(int basis, const dpoint3& p) { return basis == tri3 ? p.x + 2 * p.y : p.x * p.x + p.x * p.y; }

}  // namespace

TEST_F(Fits, FitOfAFieldInTheBasisSpaceReturnsIt) {
  for (int basis : {tri3, tri6}) {
    SCOPED_TRACE(basis);
    fresh();
    fitrec& f = square(basis, field(basis), fitfun);
    rec->fit_tolerance = 1e-10;
    fit_ops::validate_fit(rec.get(), f.index, ev());
    EXPECT_EQ(rec->fit_cache.valid[f.index], 1);
    const dvector& u = rec->fit_cache.nodal[f.index];
    ASSERT_EQ(u.length(), mesh->NODES);
    for (int n = 1; n <= mesh->NODES; ++n) EXPECT_NEAR(u[n], field_at(basis, mesh->POS[n]), 1e-7) << n;
  }
}

// Mended: values past about 1e150 overflowed the solver's sums of squares, so a FIT of
// them, or SMOOTHINIT of initial values so large, ended in "FIT Solve Failed".
TEST_F(Fits, AFieldOfHugeValuesIsFitAsASmallOneIs) {
  for (double scale : {1e160, 1e250, -1e300}) {
    SCOPED_TRACE(scale);
    fresh();
    fitrec& f = square(tri3, compose(mulop, num(scale), field(tri3)), fitfun);
    rec->fit_tolerance = 1e-10;
    fit_ops::validate_fit(rec.get(), f.index, ev());
    ASSERT_EQ(rec->fit_cache.valid[f.index], 1);
    const dvector& u = rec->fit_cache.nodal[f.index];
    for (int n = 1; n <= mesh->NODES; ++n) EXPECT_NEAR(u[n] / scale, field_at(tri3, mesh->POS[n]), 1e-7) << n;
  }
}

TEST_F(Fits, SaveLumpAndGlobalExtremes) {
  fitrec& save = square(tri3, field(tri3), SAVE);
  fit_ops::validate_fit(rec.get(), save.index, ev());
  const dvector& s = rec->fit_cache.nodal[save.index];
  for (int n = 1; n <= mesh->NODES; ++n) EXPECT_NEAR(s[n], field_at(tri3, mesh->POS[n]), 1e-12);

  fitting& table = rec->formulas->fit_table;
  for (int kind : {int(LUMP), int(globalmax), int(globalmin)}) {
    const int k = table.make_fit(field(tri3), nullptr, kind);
    fitrec& f = *table.record(k);
    f.problem = rec.get();
    rec->fit_cache.nodal.resize(k);
    rec->fit_cache.values.resize(k);
    rec->fit_cache.points.resize(k);
    rec->fit_cache.valid.resize(k);
    rec->fit_basis.resize(k);
    fit_ops::validate_fit(rec.get(), k, ev());
  }
  // A linear field's cell mean is its value at the centroid.
  const dvector& lump = rec->fit_cache.nodal[save.index + 1];
  for (int c = 1; c <= mesh->NCELLS; ++c) {
    dpoint3 g;
    for (int i = 1; i <= 3; ++i) g = g + mesh->POS[mesh->NODIX(c, i)] / 3.0;
    EXPECT_NEAR(lump[c], field_at(tri3, g), 1e-12) << c;
  }
  EXPECT_DOUBLE_EQ(rec->fit_cache.values[save.index + 2], 3.0);
  EXPECT_DOUBLE_EQ(rec->fit_cache.points[save.index + 2].x, 1.0);
  EXPECT_DOUBLE_EQ(rec->fit_cache.values[save.index + 3], 0.0);
}

// A volume integral is a pass over the cells, shared among the workers where there
// are some: every count of workers gives the very bits of the caller's own loop.
TEST_F(Fits, AVolumeIntegralHasTheSameBitsOnAnyCountOfWorkers) {
  // sin(x) y^2 over the unit square: (1 - cos 1) / 3.
  auto integrand = [] {
    return compose(mulop, compose(sinop, leaf(xcoord)), compose(mulop, leaf(ycoord), leaf(ycoord)));
  };
  double alone = 0;
  for (int workers : {0, 2, 5}) {
    SCOPED_TRACE(workers);
    std::unique_ptr<pool_owner> owner(workers > 0 ? new pool_owner(workers) : nullptr);
    fresh();
    rec->owner = owner.get();
    rec->pool_least_cells = 0;
    fitrec& f = square(tri6, integrand(), volint);
    fit_ops::validate_fit(rec.get(), f.index, ev());
    const double got = rec->fit_cache.values[f.index];
    EXPECT_NEAR(got, (1 - std::cos(1.0)) / 3, 1e-6);
    if (workers == 0) alone = got;
    else {
      EXPECT_EQ(got, alone);
      EXPECT_GT(owner->pool()->jobs(), 0) << "shared among the workers";
    }
    rec->owner = nullptr;
  }
}

// GLOBALMAX_X and its kin read the place of the extreme their record found, and
// TIMEMAX_T the time of the largest value so far.
TEST_F(Fits, LocatedExtremesReadThePlaceOrTimeOfTheirRecord) {
  // x - y on the unit square: largest at (1, 0), smallest at (0, 1).
  tree* f = compose(subop, leaf(xcoord), leaf(ycoord));
  fitrec& high = square(tri3, f, globalmax);
  fitting& table = rec->formulas->fit_table;
  const int low = table.make_fit(trees::copy(f), nullptr, globalmin);
  const int later = table.make_fit(leaf(tcoord), nullptr, timemax);
  for (int k : {low, later}) table.record(k)->problem = rec.get();
  fitcache& cache = rec->fit_cache;
  const int n = table.used;
  for (auto* v : {&cache.values, &cache.extra}) v->resize(n);
  cache.points.resize(n);
  cache.nodal.resize(n);
  cache.valid.resize(n);
  cache.has_arguments.resize(n);
  rec->fit_basis.resize(n);
  for (int k : {low, later}) cache.valid[k] = cache.has_arguments[k] = 0;
  cache.values[later] = -1e300;
  evaluator& e = ev();
  for (int k : {high.index, low}) fit_ops::validate_fit(rec.get(), k, e);
  e.time = 0.75;
  fit_ops::validate_fit(rec.get(), later, e);
  e.time = 0;
  auto at = [&](treeops op, int record, int coordinate) {
    tree* t = new tree(op, 0);
    t->ivalue = record;
    t->dsel1 = static_cast<uint8_t>(coordinate);
    const double v = e.value(t);
    trees::destruct(t);
    return v;
  };
  EXPECT_DOUBLE_EQ(at(maxspot, high.index, 1), 1);
  EXPECT_DOUBLE_EQ(at(maxspot, high.index, 2), 0);
  EXPECT_DOUBLE_EQ(at(maxspot, high.index, 3), 0);
  EXPECT_DOUBLE_EQ(at(minspot, low, 1), 0);
  EXPECT_DOUBLE_EQ(at(minspot, low, 2), 1);
  EXPECT_DOUBLE_EQ(at(maxspot, later, 4), 0.75);
}

TEST_F(Fits, AReferenceBeyondTheTableNamesItsKind) {
  square(tri3, num(1), volint);
  struct row {
    treeops op;
    const char* text;
  };
  const row rows[] = {{valop, "Invalid GLOBAL Reference."}, {volint, "Invalid FIT Reference(7)."}};
  for (const row& r : rows) {
    tree* t = new tree(r.op, 0);
    t->ivalue = 7;
    EXPECT_THAT(raised_text([&] { ev().value(t); }), testing::HasSubstr(r.text)) << r.text;
    trees::destruct(t);
  }
}

TEST_F(Fits, TimeIntegralOfAConstantIsItsValueTimesTheSpan) {
  fitrec& f = square(tri3, num(2.5), timeint);
  nvector list;
  list.push(static_cast<uint16_t>(f.index));
  rec->fit_cache.points[f.index] = dpoint3{-1, -1, -1};
  double t = 0;
  for (double dt : {0.1, 0.4, 0.25}) {
    fit_ops::time_integrals(rec.get(), list, t, t + dt, rec->solution);
    t += dt;
  }
  EXPECT_NEAR(rec->fit_cache.values[f.index], 2.5 * 0.75, 1e-12);
}

TEST_F(Fits, AFitThatCannotBeSolvedIsReportedAtItsArgument) {
  // A smoothing length of NaN makes the fit matrix meaningless.
  fitrec& f = square(tri3, field(tri3), fitfun, num(std::nan("")));
  EXPECT_THAT(raised_text([&] { fit_ops::validate_fit(rec.get(), f.index, ev()); }),
              testing::HasSubstr("FIT Solve Failed"));
  EXPECT_EQ(rec->fit_cache.valid[f.index], 0);
}

namespace {

// Two unit cubes side by side, regions 1 (x < 1) and 2; the faces between them carry
// boundary id 7, the walls x = 0 and x = 2 ids 1 and 2.
class SurfaceIntegrals : public testing::Test {
 protected:
  void SetUp() override {
    meshes::startup_tables();
    mesh = new compmesh(*rec, tet4, true, true);
    delete rec->mesh;  // the record's own mesh gives way to this one
    rec->mesh = mesh;
    rec->dimension = 3;
    meshes::tet_grid(*mesh, 2, 1, 1, 2, 1, 1);
    for (int c = 1; c <= mesh->NCELLS; ++c) {
      dpoint3 g;
      for (int i = 1; i <= 4; ++i) g = g + mesh->POS[mesh->NODIX(c, i)] / 4.0;
      mesh->CELLREG[c] = g.x < 1 ? 1 : 2;
      for (int k = 1; k <= 4; ++k) {
        const uint8_t* t = tet_face_nodes[1][k];
        bool middle = true;
        for (int j = 1; j <= 3; ++j) middle = middle && mesh->POS[mesh->NODIX(c, t[j])].x == 1;
        if (middle) mesh->BDID(c, k) = 7;
      }
    }
    rec->evals[3]->set_quadrature(3, 1);
  }
  ~SurfaceIntegrals() override {
    delete rec->mesh;
    rec->mesh = nullptr;
  }

  double surface(std::initializer_list<int> regions, std::initializer_list<int> faces) {
    fitrec f;
    f.problem = rec.get();
    f.argument = new tree(1.0);
    f.regions.resize(2);
    f.regions.clear();
    for (int r : regions) f.regions.set(r);
    f.faces.resize(8);
    f.faces.clear();
    for (int k : faces) f.faces.set(k);
    return fit_ops::do_surfint(f, fit_ops::fit_evaluator(rec.get()));
  }

  test_owner owner;
  std::unique_ptr<pderec> rec = std::make_unique<pderec>(&owner, bstring("fits"), bstring("."), 1, false);
  compmesh* mesh = nullptr;
};

}  // namespace

TEST_F(SurfaceIntegrals, AFaceBetweenTwoSelectedRegionsCountsOnce) {
  EXPECT_NEAR(surface({1, 2}, {7}), 1.0, 1e-12);
  EXPECT_NEAR(surface({1}, {7}), 1.0, 1e-12);
  EXPECT_NEAR(surface({1, 2}, {1, 2, 7}), 3.0, 1e-12);
  EXPECT_NEAR(surface({2}, {1}), 0.0, 1e-12);
}

TEST_F(SurfaceIntegrals, AnUndefinedSelectorIsNamed) {
  box_domain box;
  mesh->domain = &box.d;
  fitrec f;
  f.problem = rec.get();
  f.argument = new tree(1.0);
  f.selector_names.append(bstring("nowhere"));
  EXPECT_EQ(raised_text([&] { fit_ops::map_fit_faces(f, surfint); }), "The Selector nowhere is Undefined");
  mesh->domain = nullptr;
}
