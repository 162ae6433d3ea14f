// Test fixture of the assembly: a script read, its domain built and filled by fans of
// cells, its equations analysed and its unknowns numbered, with random nodal values.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/fem/fit_ops.h"
#include "engine/fem/loading.h"
#include "engine/fem/operate.h"
#include "engine/solve/coupling.h"
#include "engine/solve/timsolve.h"
#include "support/capture_log.h"
#include "tests/engine/fem/grid_fixture.h"

class AssemblyTest : public GridTest {
 protected:
  // Reads, grids and analyses the script; the first group becomes the active one.
  void prepare(const std::string& script, int ngrid, int basis) {
    ASSERT_EQ(grid2(script, ngrid, basis).kind, 0) << script;
    analyze();
    compmesh& m = *mesh;
    rec->solution.resize(rec->n_vars);
    for (int v = 1; v <= rec->n_vars; ++v) {
      rec->solution[v].resize(operate::nodal_variable(rec.get(), v) ? m.NODES : 1);
      rec->solution[v].fill(0.0);
    }
    pdedat::check_param_flags(rec.get(), rec->eq_groups[1]);
    loading::map_matrix(rec.get(), 0);
  }

  // The analysis of the script, over the regions its domain has.
  void analyze() {
    rec->n_regions = d().regions.used;
    CaptureLog quiet;
    rec->formulas->analyze_eq(rec.get());
  }

  void random_values(unsigned seed, double lo, double hi) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    for (int v = 1; v <= rec->n_vars; ++v)
      for (int k = 1; k <= rec->solution[v].length(); ++k) rec->solution[v][k] = u(gen);
  }

  std::vector<double> operator_vector() {
    // Values at points follow the solution.
    fit_ops::invalidate_fits(rec.get(), 1, 0);
    if (!step) {
      operate::operate(rec.get(), 0, 0);
      const dvector& o = rec->operator_vec;
      return std::vector<double>(o.buf + 1, o.buf + 1 + o.length());
    }
    // A time step's operator: the spatial and the time integrals, the rates following
    // the solution by the step's weights.
    timsolve::set_udot(rec.get(), 1);
    operate::operate(rec.get(), rec->time, 0);
    const dvector &o = rec->operator_vec, &t = rec->time_operator;
    std::vector<double> out(o.buf + 1, o.buf + 1 + o.length());
    for (int i = 1; i <= t.length() && i <= o.length(); ++i) out[i - 1] += t[i];
    return out;
  }

  // Makes the check one of a backward Euler step from t = 0 to `dt`: the old level is
  // the present solution less `change`, and the matrix checked is w0 (time matrix) plus
  // the system matrix, the one a time step solves.
  void begin_step(double dt, double change) {
    step = true;
    pderec& p = *rec;
    p.timedep = 1;
    timsolve::size_time(&p);
    for (dvector2& level : p.old_levels)
      for (int v = 1; v <= p.n_vars; ++v) {
        level[v].copy(p.solution[v]);
        for (int k = 1; k <= level[v].length(); ++k) level[v][k] -= change * (1 + 0.5 * std::sin(3.0 * k + v));
      }
    for (double& t : p.time_levels) t = 0;
    p.time = p.dt = dt;
    timsolve::time_weights(&p, 1);
  }

  // The rows and columns the check leaves out: fixed values, periodic pairs, continuity pairs.
  std::set<int> fixed_rows() {
    std::set<int> out;
    const formulas& f = *rec->formulas;
    for (int v = 1; v <= rec->value_nodes.length(); ++v)
      for (int k = 1; k <= rec->value_nodes[v].length(); ++k)
        if (!operate::imposed(*f.bc_table.items[rec->value_bcs[v][k]]))
          out.insert(rec->rowmap[v][rec->value_nodes[v][k]]);
    return out;
  }
  std::set<int> paired_nodes_rows(bool masters) {
    std::set<int> out;
    for (int v = 1; v <= rec->n_fieldvars; ++v) {
      for (int i = 1; i <= rec->periodic_nodes.length(); ++i) {
        const int p = rec->periodic_nodes[i];
        out.insert(rec->rowmap[v][p]);
        if (masters) out.insert(rec->rowmap[v][mesh->IMAGE[p]]);
      }
      if (v > rec->continuity_nodes.length()) continue;
      for (int i = 1; i <= rec->continuity_nodes[v].length(); ++i) {
        const int p = rec->continuity_nodes[v][i];
        out.insert(rec->rowmap[v][p]);
        if (masters) out.insert(rec->rowmap[v][mesh->IMAGE[p]]);
      }
    }
    out.erase(0);
    return out;
  }

  // Every checked column of the assembled matrix, unscaled, against the central
  // difference of the operator vector (1e-6 of the largest entry).
  void expect_jacobian(const std::string& what) {
    // On a moving mesh the nodes sit where their movers' values put them.
    auto place = [&] {
      if (rec->MOVING) timsolve::move_nodes(rec.get(), mesh->POS, rec->solution);
    };
    place();
    fit_ops::invalidate_fits(rec.get(), 1, 0);
    if (step) timsolve::set_udot(rec.get(), 1);
    coupling::build_matrix(rec.get(), rec->solution, step ? rec->time : 0, false);
    const cmatrix& A = rec->system_matrix;
    const cmatrix& T = rec->time_matrix;
    const double w0 = step ? rec->time_coeffs[3] : 0;
    const dvector& rs = rec->row_scale;
    const dvector& cs = rec->column_scale;
    const int n = A.nrows;
    std::set<int> skip_rows = fixed_rows(), skip_cols = fixed_rows();
    for (int r : paired_nodes_rows(false)) skip_rows.insert(r);
    for (int r : paired_nodes_rows(true)) skip_cols.insert(r);
    double scale = 1e-12;
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= A.row[i].len; ++k) scale = std::max(scale, std::fabs(A.row[i].values[k] / rs[i]));
    // The step matrix's entry (i, c), unscaled.
    auto entry = [&](int i, int c) {
      const double a = A.get_element(i, c) + (step ? w0 * T.get_element(i, c) : 0.0);
      return a / (rs[i] * cs[c]);
    };
    // A matrix of nothing would agree with any operator.
    EXPECT_GT(scale, 1e-3) << what;
    int checked = 0;
    for (int v = 1; v <= rec->n_vars; ++v)
      for (int k = 1; k <= rec->rowmap[v].length(); ++k) {
        const int c = rec->rowmap[v][k];
        if (c <= 0 || skip_cols.count(c)) continue;
        double& x = rec->solution[v][k];
        const double keep = x, h = 1e-6;
        x = keep + h;
        place();
        std::vector<double> up = operator_vector();
        x = keep - h;
        place();
        std::vector<double> down = operator_vector();
        x = keep;
        place();
        for (int i = 1; i <= n; ++i) {
          if (skip_rows.count(i)) continue;
          const double fd = (up[i - 1] - down[i - 1]) / (2 * h);
          const double a = entry(i, c);
          EXPECT_NEAR(a, fd, 1e-6 * scale) << what << " row " << i << " column " << c << " (variable " << v
                                            << " node " << k << ")";
        }
        ++checked;
      }
    EXPECT_GT(checked, 0) << what;
  }

  // The check is one of a time step (begin_step), not of the steady operator.
  bool step = false;
};
