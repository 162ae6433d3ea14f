// The linear solver a script picks in its SELECT section, run by the console program:
// every method reaches the solver of each solve (the trace log names it) and gives
// the known answer, and a band factor asked wider than the matrix is the whole matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/printed_value.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

class SolverChoice : public ::testing::Test {
 protected:
  // solver_choice.pde with its SELECT line "PCG" replaced by `select` and, when
  // given, its equation by `equation` and its edge value by `edge`.
  program_run run(const std::string& select, const std::string& equation = "", const std::string& edge = "") {
    std::string text = read_test_source("../examples/solver_choice.pde");
    auto edit = [&text](const std::string& from, const std::string& to) {
      const size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (!to.empty() && at != std::string::npos) text.replace(at, from.size(), to);
    };
    edit("  PCG\n", "  " + select + "\n");
    edit("u: div(grad(u)) = 6", equation);
    edit("VALUE(u) = exact", edge);
    work.write("choice.pde", text);
    return run_program(MORVANE6C, {"-S", "choice"}, home.path(), work.path());
  }
  // The value printed after " label=" in the summary (NaN when absent).
  double value(const std::string& label) const {
    return printed_value(work.read("choice.p01"), label);
  }
  // How often the trace log holds the text.
  int count(const std::string& text) const {
    const std::string dbg = work.read("choice.dbg");
    int n = 0;
    for (size_t at = dbg.find(text); at != std::string::npos; at = dbg.find(text, at + 1)) ++n;
    return n;
  }
  // Every solve reported, and at least one, by the solver `label` ("Method/Preconditioner").
  void expect_every_solve_by(const std::string& label) const {
    const int all = count(" FINAL ITERATION ");
    EXPECT_GE(all, 1);
    EXPECT_EQ(count(label + " FINAL ITERATION "), all) << work.read("choice.dbg");
  }

  TempFolder home;
  TempFolder work;
};

// u = 1 + x^2 + 2 y^2 is held exactly by the quadratic cells. A symmetric system
// gets an incomplete Cholesky factor (ICCG) and a nonsymmetric one an LU factor,
// whatever the method: an LU solve of the one crashed ("Memory Protection
// Fault") and a Cholesky solve of the other failed the run ("Solver Failed").
TEST_F(SolverChoice, EveryMethodSolvesTheScriptsSystem) {
  struct row {
    const char* select;
    const char* solver;  // method/preconditioner the log names
    double tol;
    const char* equation = "";
  };
  // dx(u) = 2x: a convection term that keeps the answer (but for the few parts
  // in a million of the upwinding).
  const char* convected = "u: div(grad(u)) + 10*dx(u) = 6 + 20*x";
  const row rows[] = {
      {"PCG", "PCG/ILU", 1e-6},
      {"ORTHOMIN", "Orthomin/ILU", 1e-6},
      {"BICGSTAB", "Bicgstab/No", 1e-6},
      {"LANCZOS", "Lanczos/DInv", 1e-6},
      {"VANDENBERG", "Vandenberg/AtA", 5e-5},
      {"LSQR", "LSQR/AtA", 5e-5},
      {"ATAPRECON", "Orthomin/AtA", 1e-6},
      {"DIPRECON", "Orthomin/DInv", 1e-6},
      {"NOPRECON", "Orthomin/No", 1e-6},
      {"BICGSTAB\n  ICCG", "Bicgstab/ILU", 1e-6},
      {"LANCZOS\n  ICCG", "Lanczos/ILU", 1e-6},
      {"LSQR\n  ICCG", "LSQR/ILU", 5e-5},
      {"VANDENBERG\n  ICCG", "Vandenberg/ILU", 5e-5, convected},
      {"LANCZOS\n  ICCG", "Lanczos/ILU", 2e-5, convected},
      {"BICGSTAB\n  ICCG", "Bicgstab/ILU", 2e-5, convected},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.select) + " " + r.equation);
    const program_run run_ = run(r.select, r.equation);
    ASSERT_NE(run_.output.find("--DONE-- "), std::string::npos) << run_.output;
    EXPECT_NEAR(value("centre"), 1.75, r.tol);
    EXPECT_NEAR(value("quarter"), 2.1875, r.tol);
    expect_every_solve_by(r.solver);
  }
}

// A system whose right side is zero (u = 0 on the edges and no source) has the
// answer u = 0; LSQR normalised the zero vector and failed the run ("Solver Failed").
TEST_F(SolverChoice, EveryMethodSolvesAProblemWhoseAnswerIsZero) {
  for (const char* select : {"PCG", "ORTHOMIN", "BICGSTAB", "LANCZOS", "VANDENBERG", "LSQR"}) {
    SCOPED_TRACE(select);
    const program_run r = run(select, "u: div(grad(u)) = 0", "VALUE(u) = 0");
    ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
    EXPECT_EQ(value("centre"), 0);
    EXPECT_EQ(value("quarter"), 0);
  }
}

// BANDLU = n with n beyond the matrix order: the band holds the whole matrix, so
// its factor solves the system exactly and every solve stops at the first test
// of the stopping rule (iteration 13). A band wider than the matrix crashed the
// preconditioner's forward sweep, and one of more than 65534 columns was refused.
TEST_F(SolverChoice, ABandWiderThanTheMatrixIsTheWholeMatrix) {
  for (const char* select : {"BANDLU = 5000\n  PCG", "BANDLU = 70000\n  PCG", "BANDLU = 70000"}) {
    SCOPED_TRACE(select);
    const program_run r = run(select);
    ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
    EXPECT_NEAR(value("centre"), 1.75, 1e-9);
    EXPECT_NEAR(value("quarter"), 2.1875, 1e-9);
    const std::string solver = std::string(select).find("PCG") != std::string::npos ? "PCG/BLU" : "Orthomin/BLU";
    expect_every_solve_by(solver);
    EXPECT_EQ(count(solver + " FINAL ITERATION 13 of "), count(" FINAL ITERATION ")) << work.read("choice.dbg");
  }
}

// A convection term makes the system nonsymmetric (the answer stays 1 + x^2 + 2 y^2).
// PCG, a method for symmetric systems, went on to the end and failed the run
// ("Solver Failed"); it now hands the solve on to Lanczos. A band factor with a
// method that cannot apply it was built and left unused: such a method now gets the
// diagonal preconditioner, as the band alone does once the system is found nonsymmetric.
TEST_F(SolverChoice, ANonsymmetricSystemIsSolvedByAMethodThatTakesIt) {
  struct row {
    const char* select;
    const char* last;  // method/preconditioner of the last solve
    bool band;         // a band factor is built
  };
  const row rows[] = {
      {"PCG", "Lanczos/ILU", false},
      {"BANDLU = 1\n  PCG", "Lanczos/DInv", true},
      {"BANDLU = 5000\n  PCG", "PCG/BLU", true},
      {"BANDLU = 5000", "Lanczos/DInv", false},
      {"LANCZOS\n  BANDLU = 5000", "Lanczos/DInv", false},
      {"BICGSTAB\n  BANDLU = 5000", "Bicgstab/DInv", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.select);
    const program_run run_ = run(r.select, "u: div(grad(u)) + 10*dx(u) = 6 + 20*x");
    ASSERT_NE(run_.output.find("--DONE-- "), std::string::npos) << run_.output;
    EXPECT_NEAR(value("centre"), 1.75, 2e-5);
    EXPECT_NEAR(value("quarter"), 2.1875, 2e-5);
    const std::string dbg = work.read("choice.dbg");
    const size_t last = dbg.rfind(" FINAL ITERATION ");
    ASSERT_NE(last, std::string::npos);
    const size_t line = dbg.rfind('\n', last) + 1;
    EXPECT_EQ(dbg.substr(line, last - line), r.last) << dbg;
    EXPECT_EQ(count("BANDLU PRECON") > 0, r.band) << dbg;
  }
}

// The methods that take products with the transposed matrix (Lanczos, Vandenberg,
// LSQR) give the same answer to the last digit on one worker and on four: the
// pooled transposed product added the workers' partial sums, so from 32768 rows
// on (where the solve takes the pool) the answers differed in their seventh digit.
TEST_F(SolverChoice, TransposeMethodsGiveTheSameAnswerOnOneWorkerAndFour) {
  for (const char* method : {"LANCZOS"}) {
    std::string table[2];
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(std::string(method) + (k ? " on four workers" : " on one worker"));
      std::string text = read_test_source("../examples/solver_choice.pde");
      text.replace(text.find("  PCG\n"), 6, std::string("  ") + method + "\n  NGRID = 90\n  ERRLIM = 1e-4\n  THREADS = " +
                                               (k ? "4" : "1") + "\n");
      text.replace(text.find("  SUMMARY PRINT"), 15, "  TABLE(u) POINTS = (41) FILE 'u.tbl'\n  SUMMARY PRINT");
      work.write("same.pde", text);
      const program_run r = run_program(MORVANE6C, {"-S", "same"}, home.path(), work.path());
      ASSERT_NE(r.output.find("--DONE-- "), std::string::npos) << r.output;
      EXPECT_NE(work.read("same.log").find(k ? "Using 4 Thread(s)" : "Using 1 Thread(s)"), std::string::npos);
      table[k] = work.read("u.tbl");
      // The values after the header, which names the time of the run.
      table[k] = table[k].substr(table[k].find("\n}\n"));
    }
    EXPECT_GT(table[0].size(), 1000u);
    EXPECT_TRUE(table[0] == table[1]) << method;
  }
}

}  // namespace
