// Test fixture of the evaluator: a problem record with its engine record bound, hand-
// built straight cells, variables with nodal values, parameters and user functions.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/expr/mrvntls.h"
#include "engine/expr/paramtable.h"
#include "engine/record/pderec.h"
#include "support/problem_stand_ins.h"
#include "support/tree_build.h"
#include "tests/engine/expr/fem_cells.h"

class EvalFixture : public ::testing::Test {
 protected:
  EvalFixture() {
    fem_tables();
    rec = std::make_unique<pderec>(&owner, bstring("p"), bstring("."), 1, false);
    rec->preset();
    // Points are placed by hand; a test that needs a mesh lends one.
    delete rec->mesh;
    rec->mesh = nullptr;
    engine = mrvnTLS::of_thread();
    ev = &engine->evaluators[0];
  }
  ~EvalFixture() override { rec->mesh = nullptr; }

  // Element 1 becomes a straight cell of the basis; the evaluator's point is at `local`.
  void place(int basis, const std::vector<dpoint3>& vertices, const lcoords& local, int cell = 1) {
    element& e = engine->elements[0];
    locator& loc = engine->locators[0];
    straight_cell(e, basis, vertices, cell);
    loc.set_element(e);
    loc.localize(local);
    ev->set_locator(&loc);
  }
  void place_triangle(double l1 = 0.2, double l2 = 0.3) {
    place(tri6, {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}}, lcoords{{l1, l2, 1 - l1 - l2, 0}});
  }
  // A free point: the element holds no mesh cell.
  void free_point(double x, double y) {
    element& e = engine->elements[0];
    e.set_basis(tri3);
    engine->locators[0].set_element(e);
    ev->set_locator(&engine->locators[0]);
    ev->cur_loc->point = dpoint3{x, y, 0};
  }

  // Variable i (1-based, declared in order) with nodal values; global variables hold one value.
  int add_variable(int kind, const std::vector<double>& nodal) {
    int i = rec->variables.new_variable(nullptr, textlocator{}, kind);
    rec->solution.resize(i);
    rec->solution[i].resize(static_cast<int>(nodal.size()));
    for (size_t k = 0; k < nodal.size(); ++k) rec->solution[i][static_cast<int>(k) + 1] = nodal[k];
    return i;
  }
  // Parameter (or function body) with a global definition; returns its index.
  int add_param(tree* definition) {
    paramtable& table = rec->formulas->param_table;
    int i = table.new_param(nullptr);
    params::define_param(table, i, 0, 0, definition);
    return i;
  }

  test_owner owner;
  std::unique_ptr<pderec> rec;
  mrvnTLS* engine = nullptr;
  evaluator* ev = nullptr;
};
