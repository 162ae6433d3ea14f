// sparsecg: the iterative solver of one sparse system A x = b by one of six Krylov
// methods and nine preconditioner codes, with the asymptote stopping rule.
#pragma once
#include <cstdint>

#include "baselib/containers/dvector.h"
#include "baselib/containers/dvectorv.h"
#include "baselib/runtime/bthread.h"

class SparseMx;
class dtensor;
class dbandmxp;

// The last N solution and residual norms of a solve and the estimate drawn from them.
class asymptote {
 public:
  static constexpr int N = 12;
  asymptote();
  ~asymptote();
  asymptote(const asymptote&) = delete;
  asymptote& operator=(const asymptote&) = delete;

  // Records one iteration's norms and returns the convergence estimate.
  double add(int iteration, double xnorm, double rnorm);

  // 1..N, latest first; fixed arrays, so that a solve allocates nothing for them.
  double xnorms[N + 1] = {};
  double rnorms[N + 1] = {};
  double mean_xnorm = 0;
  double mean_rnorm = 0;
};

class sparsecg {
 public:
  enum { kOrthomin, kBicgstab, kLanczos, kVandenberg, kPCG, kLSQR };
  enum { kNone, kDInv, kAtA, kBInv, kILU, kBLU, kSGS, kBSGS, kTi };
  static constexpr int kWorkVectors = 12;

  sparsecg();

  // Solves A x = b from x = 0; false when the solve diverged or returns a
  // solution no closer to solving the system than the zero vector.
  bool cg(SparseMx& a, dvector& x, dvector& b);
  // Runs phase 0-4 of the method named by the method code.
  void do_method(int phase);
  void jacobi_smooth(dvector& x, dvector& b);

  void do_orthomin(int phase);
  void do_bicgstab(int phase);
  void do_lanczos(int phase);
  void do_vandenberg(int phase);
  void do_pcg(int phase);
  void do_lsqr(int phase);
  // Orthomin's preconditioned operator; false (out untouched) for codes above 5.
  bool AvO(dvector& out, dvector& in);

  // "Method/Preconditioner" of the pair a solve runs.
  const char* label() const { return label_; }
  // The preconditioner code a method really applies: a code the method has no
  // step for runs as code 0, so that no step reads a vector it never filled.
  int effective_preconditioner() const;

  int method = 0;
  int preconditioner = 0;
  int iteration = 0;
  int smoothing = 0;
  double prev_rho = 0;
  double rho = 0;
  double den = 0;
  double prev_rr = 0;
  double rr = 0;
  double xnorm = 0;
  double alpha = 0, beta = 0, omega = 0;
  double tt = 0, ts = 0;
  double lrho = 0, rhobar = 0, phi = 0, phibar = 0, theta = 0, c = 0, s = 0;
  uint8_t ok = 0;
  uint8_t report = 0;
  double rel_tol = 0;
  double abs_tol = 0;
  int max_iterations = 1000;
  int system_size = 0;
  dvector* x = nullptr;
  dvector* b = nullptr;
  dvector* D = nullptr;
  dvector* work[kWorkVectors + 1] = {};
  SparseMx* A = nullptr;
  SparseMx* P = nullptr;
  dtensor* blocks = nullptr;
  dbandmxp* band = nullptr;
  dvectorpool* vectors = nullptr;
  ServiceThreadVector* pool = nullptr;
  // A solve offers its products and sweeps to the pool from this many rows on,
  // and its vector steps from this length on; each job then goes to the pool only
  // while the pool has lately done it quicker (ServiceThreadVector::share), so the
  // floor only spares the timing of jobs far too small to share. A 24,000-row
  // eigenvalue system ran its whole solve on one thread below a floor of 32768
  // rows, and four workers were slower than one. The iterates are the same either way.
  int pool_least_rows = 4096;
  int pool_least_length = 32768;
  // The matrices a caller keeps packed for solving over several solves (kept_views);
  // a solve with just these neither packs nor frees them itself.
  const SparseMx* kept_a = nullptr;
  const SparseMx* kept_p = nullptr;

 private:
  // Takes count work vectors of b's length (phase 0) and gives them all back (phase 4).
  void take_work(int count);
  void give_back_work();
  dvector& w(int k) { return *work[k]; }
  // The running preconditioner's forward step M v (C v for LSQR).
  void precondition(dvector& out, dvector& in);
  // Whether P holds an incomplete Cholesky factor (else an LU factor): a
  // method applies the factor P holds, whichever form its steps are written
  // for; a P factorised elsewhere is taken in the method's own form.
  bool cholesky_held() const;
  // M^-1 v and M^-T v of the incomplete factor in P: (L L^T)^-1 for both, or
  // the LU solves with the pivots in D.
  void factor_solve(dvector& out, dvector& in);
  void factor_solvet(dvector& out, dvector& in);
  // Writes "SPARSECG Aborts (value > factor * least (limit)" and marks the solve failed.
  void abort_line(double value, double factor, double least);
  // |b - A x| of the returned solution, formed in the first work vector.
  double true_residual();
  // The norms of the last true residual and of b when their squares overflow a double.
  void wide_norms(double& rn, double& bn);

  int active_ = 0;  // the preconditioner code of the running solve
  // The pool of the running solve's products and sweeps, and of its vector
  // steps; null where the system is too short for it.
  ServiceThreadVector* ppool_ = nullptr;
  ServiceThreadVector* vpool_ = nullptr;
  // x . x when the iteration took it in its own pass over x; the driver takes
  // it for the solution norm instead of passing over x again.
  bool have_xx_ = false;
  double xx_ = 0;
  char label_[40] = "";
};

// Keeps A and the solver's preconditioner matrix packed for solving while it lives,
// for a run of solves with the same matrices (the eigenvalue solver's sweep over its
// vectors): the packing, the sweep rows and the sweep plans are made once, not per
// solve. Nothing may change either matrix meanwhile.
class kept_views {
 public:
  kept_views(sparsecg& s, SparseMx& a);
  ~kept_views();
  kept_views(const kept_views&) = delete;
  kept_views& operator=(const kept_views&) = delete;

 private:
  sparsecg& s_;
  SparseMx& a_;
  SparseMx* p_;
};
