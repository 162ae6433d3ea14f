// Test fixture of the equation analysis: a problem with a domain of a few regions,
// field and global variables with their equations and groups, a hand-built cell
// whose element vectors and matrices the analysed trees give, and the log captured.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "baselib/runtime/textfile.h"
#include "engine/domain/domain.h"
#include "engine/expr/formulas.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/program_switches.h"
#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/expr/basisinfo.h"
#include "engine/expr/equations.h"
#include "eval_fixture.h"
#include "support/capture_log.h"
#include "support/tree_text.h"

class AnalysisFixture : public EvalFixture {
 protected:
  AnalysisFixture() { program_switches.reset_before_parse(); }
  ~AnalysisFixture() override {
    // A record made by fresh() still holds its own mesh, which no test lent.
    if (rec->mesh && rec->mesh == fresh_mesh) {
      delete rec->mesh;
      rec->mesh = nullptr;
    }
    rec->domain = nullptr;
  }

  formulas& F() { return *rec->formulas; }

  // A new problem record in place of the fixture's (for tables of cases).
  void fresh() {
    rec->domain = nullptr;
    rec = std::make_unique<pderec>(&owner, bstring("p"), bstring("."), 1, false);
    rec->preset();
    fresh_mesh = rec->mesh;
    pending.clear();
  }

  // A problem of the dimension over `regions` ordinary regions.
  void problem(int dimension, int regions = 1) {
    rec->dimension = dimension;
    rec->n_regions = regions;
    dom = std::make_unique<domain>(rec.get());
    dom->dimension = static_cast<uint8_t>(dimension);
    for (int r = 1; r <= regions; ++r) dom->regions.new_region(includereg, 0, 0);
    rec->domain = dom.get();
    // The record's own mesh reads the same stand-in domain.
    if (auto* m = dynamic_cast<compmesh*>(rec->mesh)) m->domain = dom.get();
  }

  // A field variable (with nodal values for `nodes` nodes) and its equation, in group 1.
  int field(const char* equation, int nodes = 10) {
    std::vector<double> values(static_cast<size_t>(nodes), 0.0);
    const int v = add_variable(0, values);
    rec->var_names.append(("u" + std::to_string(v)).c_str());
    const int e = eqns::new_equation(F().equations);
    eqns::set_equation(F().equations, e, tt::parse(equation));
    F().equations[e]->equation->loc = where;
    pending.push_back(e);
    rec->n_fieldvars = rec->n_vars = v;
    join_group(1, v);
    return v;
  }
  // A global variable whose equation is kept in the global table.
  int global(const char* equation) {
    const int v = add_variable(1, {0.0});
    rec->var_names.append(("g" + std::to_string(v)).c_str());
    const int k = constrn::new_constraint(F().global_table);
    constrn::define_constraint(F().global_table, k, tt::parse(equation));
    ++rec->n_globalvars;
    rec->n_vars = v;
    join_group(1, v);
    return v;
  }
  void join_group(int g, int v) {
    if (rec->eq_groups.length() < g) rec->eq_groups.resize(g);
    rec->eq_groups[g].push_unique(static_cast<uint16_t>(v));
  }

  // Variable leaves get the names of their variables, once every variable is declared.
  void name_leaves(tree* t) {
    if (!t) return;
    if ((t->op == varble || t->op == vardot) && t->ivalue >= 1 && t->ivalue <= rec->var_names.length())
      t->name = &rec->var_names[t->ivalue];
    trees::each_child(t, [&](tree* c) { name_leaves(c); });
  }

  // The whole analysis, its log kept in `log`.
  void analyze() {
    for (int e : pending) name_leaves(F().equations[e]->equation);
    pending.clear();
    CaptureLog capture;
    struct keep {
      CaptureLog& c;
      std::string& out;
      ~keep() { out = c.text(); }
    } k{capture, log};
    F().analyze_eq(rec.get());
  }
  std::string analyze_error() {
    std::string text;
    try {
      analyze();
    } catch (const rt_exception& e) {
      text = e.text() ? e.text() : "";
    }
    return text;
  }

  equationrec& eq(int i) { return *F().equations[i]; }

  // Element 1 becomes a straight cell of region 1 with its volume and face points.
  element& cell(int basis, const std::vector<dpoint3>& vertices) {
    element& e = engine->elements[0];
    straight_cell(e, basis, vertices);
    rec->basis_id = static_cast<uint8_t>(basis);
    ev->set_quadrature(e.dim, basisinfo.order[basis]);
    ev->volume_points(e, basis);
    ev->surface_points(e);
    return e;
  }
  // Random nodal values in [lo, hi] for every field variable on the cell's nodes.
  void random_values(unsigned seed, double lo = -1, double hi = 1) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    for (int v = 1; v <= rec->variables.used; ++v) {
      dvector& s = rec->solution[v];
      for (int k = 1; k <= s.length(); ++k) s[k] = u(gen);
    }
  }

  std::vector<double> volume_vector(tree* t) {
    dmatrix m;
    ev->element_vector(m, t);
    return column(m, 1);
  }
  std::vector<double> surface_vector(tree* t, int face) {
    dvector out;
    ev->surface_basis_integral(out, t, face);
    return std::vector<double>(out.buf + 1, out.buf + 1 + out.length());
  }
  static std::vector<double> column(const dmatrix& m, int j) {
    std::vector<double> c;
    for (int i = 1; i <= m.rows; ++i) c.push_back(j <= m.cols ? m(i, j) : 0.0);
    return c;
  }
  // The central difference of a vector function by nodal value k of variable v.
  template <class Vector>
  std::vector<double> difference(int v, int k, Vector&& vec, double h = 1e-6) {
    double& x = rec->solution[v][k];
    const double keep = x;
    x = keep + h;
    std::vector<double> up = vec();
    x = keep - h;
    std::vector<double> down = vec();
    x = keep;
    for (size_t i = 0; i < up.size(); ++i) up[i] = (up[i] - down[i]) / (2 * h);
    return up;
  }
  // Every column of the analytic matrix equals the difference of the vector (relative 1e-6).
  template <class Vector>
  void expect_columns(const dmatrix& J, int v, Vector&& vec, const std::string& what) {
    double scale = 1e-12;
    for (int i = 1; i <= J.rows; ++i)
      for (int j = 1; j <= J.cols; ++j) scale = std::max(scale, std::fabs(J(i, j)));
    for (int k = 1; k <= J.cols; ++k) {
      const std::vector<double> d = difference(v, k, vec);
      ASSERT_EQ(static_cast<int>(d.size()), J.rows) << what;
      for (int i = 1; i <= J.rows; ++i)
        EXPECT_NEAR(J(i, k), d[static_cast<size_t>(i - 1)], 1e-6 * scale) << what << " row " << i << " column " << k;
    }
  }

  textfile script;
  textlocator where{&script, 1, 7};
  std::unique_ptr<domain> dom;
  std::vector<int> pending;
  meshview* fresh_mesh = nullptr;  // the own mesh of the record fresh() made
  std::string log;
};
