// The steady-state driver: per grid each equation group solved by linear passes or
// damped Newton steps, the error measured, the monitors shown and the mesh refined.
#pragma once

class SparseMx;
class dvector;
class pderec;
class sparsecg;

namespace cgsolve {

// Runs the grids of a steady-state stage; returns the next run state (final plots).
int ss_shell(pderec* p);
void do_linear(pderec* p, bool first);
void do_nonlinear(pderec* p);
// The iterative solve of A x = b from x = 0, the solver record's unless another is set;
// its report of success is checked, not trusted.
using linear_solve = bool (*)(pderec* p, SparseMx& A, dvector& x, dvector& b);
// Sets the solve (null: the solver record's); returns the one it replaces.
linear_solve set_linear_solve(linear_solve f);
// The installed solve of A x = b from x = 0, true only when x is finite and leaves a
// true residual below |b|.
bool checked_solve(pderec* p, SparseMx& A, dvector& x, dvector& b);
// After PCG failed on a nonsymmetric system (conjugate gradients need a symmetric
// one): the solve again by Lanczos, which takes it; false when PCG was not the case.
bool nonsymmetric_retry(pderec* p, SparseMx& A, dvector& x, dvector& b);
// The problem's solver record readied for one solve: the pool, tolerances, the
// iteration limit ITERATE / divisor, the method and the work vectors.
sparsecg& ready_solver(pderec* p, double tol, double atol, int divisor);
// A system with no unique solution is the script's: the solver-failure message as a
// script error at the equation of the variable that makes it so, with what to change.
[[noreturn]] void refuse_singular(pderec* p);
// Solves A increment = residual; true, or the solver-failure error.
bool solve(pderec* p, double tol, double atol, int divisor);
// The same solve, false on failure for a caller that says what the failure means.
bool try_solve(pderec* p, double tol, double atol, int divisor);
// residual = (source - operator) x row scale.
void residual(pderec* p);
// Ends the run with "Solution is not finite" when the residual holds a value that is not:
// nothing later can recover from it.
void check_residual(pderec* p);
// Applies the increment, updates the residual by A increment; the new residual norm.
double lupdate(pderec* p);
// The line search of a Newton step: the step length taken; the step's change measure
// is added to `change`.
double update(pderec* p, double& change);
// The trial point at step length lambda from u0; 0.5 r.r there and its change measure.
double res_test(pderec* p, double lambda, const dvector& u0, double limit, double& change);
int split_check(pderec* p);
void log_linstep(pderec* p);
// Titles the convergence plot with the number of a solver's later pass.
void retitle_conv(pderec* p, int pass);

}  // namespace cgsolve
