// The iterative solver driver: phases of the chosen method, the asymptote
// stopping rule, the divergence abort and the final report line.
#include "baselib/sparse/sparsecg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "baselib/runtime/timerec.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "baselib/sparse/sparsecg_report.h"
#include "baselib/sparse/krylov_steps.h"
#include "baselib/sparse/sparsemx.h"

namespace {

const char* const kMethodNames[] = {"Orthomin", "Bicgstab", "Lanczos", "Vandenberg", "PCG", "LSQR"};
const char* const kPreconditionerNames[] = {"No", "DInv", "AtA", "BInv", "ILU", "BLU", "SGS", "BSGS", "Ti"};

// Preconditioner codes each method has steps for (bit k set: code k).
unsigned supported_codes(int method) {
  switch (method) {
    case sparsecg::kOrthomin: return 0x3f;     // 0-5
    case sparsecg::kPCG: return 0x7f;          // 0-6
    case sparsecg::kLanczos: return 0xdf;      // 0-4, 6, 7
    case sparsecg::kBicgstab: return 0xdf;     // 0-4, 6, 7
    case sparsecg::kVandenberg: return 0x1f;   // 0-4
    case sparsecg::kLSQR: return 0x1f;         // 0-4
    default: return 1;
  }
}

// Holds the system and preconditioner matrices for one solve: their rows are
// packed for the products and sweeps of every iteration, and a transposed sweep
// does not index an unchanged pattern again.
class held_views {
 public:
  // Matrices kept by the caller are left as they are.
  held_views(SparseMx& a, SparseMx* p, bool kept) : a_(a), p_(p), kept_(kept) {
    if (!kept_) hold(true);
  }
  ~held_views() {
    if (!kept_) hold(false);
  }
  held_views(const held_views&) = delete;
  held_views& operator=(const held_views&) = delete;

 private:
  void hold(bool on) {
    a_.hold_for_solve(on);
    if (p_) p_->hold_for_solve(on);
  }
  SparseMx& a_;
  SparseMx* p_;
  bool kept_;
};

}  // namespace

kept_views::kept_views(sparsecg& s, SparseMx& a) : s_(s), a_(a), p_(s.P) {
  a_.hold_for_solve(true);
  if (p_) p_->hold_for_solve(true);
  s_.kept_a = &a_;
  s_.kept_p = p_;
}

kept_views::~kept_views() {
  s_.kept_a = s_.kept_p = nullptr;
  a_.hold_for_solve(false);
  if (p_) p_->hold_for_solve(false);
}

const char* method_name(int code) { return code >= 0 && code <= 5 ? kMethodNames[code] : "?"; }
const char* preconditioner_name(int code) { return code >= 0 && code <= 8 ? kPreconditionerNames[code] : "?"; }

namespace {

// The final report line into a caller's buffer, cut to its size.
void format_final_report(char* line, size_t size, const char* label, int iteration, int max_iterations, double rnorm,
                         double xnorm, uint32_t elapsed_ms, int n) {
  unsigned per_it = iteration > 0 ? elapsed_ms / static_cast<unsigned>(iteration) : 0;
  double per_node = iteration > 0 && n > 0 ? elapsed_ms * 1000.0 / (static_cast<double>(iteration) * n) : 0.0;
  std::snprintf(line, size, "%s FINAL ITERATION %d of %d, RNORM=%g, XNORM=%g, %d MS/IT %g uS/NODE\n", label,
                iteration, max_iterations, rnorm, xnorm, static_cast<int>(per_it), per_node);
}

// Longer than any report line: the label is short and the numbers are bounded.
constexpr size_t kReportSize = 256;

}  // namespace

std::string final_report_line(const char* label, int iteration, int max_iterations, double rnorm, double xnorm,
                              uint32_t elapsed_ms, int n) {
  char line[kReportSize];
  format_final_report(line, sizeof line, label, iteration, max_iterations, rnorm, xnorm, elapsed_ms, n);
  return line;
}

asymptote::asymptote() = default;

asymptote::~asymptote() = default;

double asymptote::add(int iteration, double xnorm, double rnorm) {
  mean_xnorm = mean_rnorm = 0;
  double s = 0;
  for (int i = N; i >= 2; --i) {
    double d = xnorms[i] - xnorms[i - 1];
    s += d * d;
    xnorms[i] = xnorms[i - 1];
    mean_xnorm += xnorms[i];
    rnorms[i] = rnorms[i - 1];
    mean_rnorm += rnorms[i];
  }
  double d = xnorm - xnorms[1];
  xnorms[1] = xnorm;
  rnorms[1] = rnorm;
  mean_xnorm /= N;
  mean_rnorm /= N;
  if (iteration < N) {
    mean_rnorm = static_cast<double>(1e37f);
    return xnorm;
  }
  return std::sqrt((d * d + s) / N);
}

sparsecg::sparsecg() = default;

int sparsecg::effective_preconditioner() const {
  if (preconditioner < 0 || preconditioner > 8) return kNone;
  return (supported_codes(method) >> preconditioner) & 1u ? preconditioner : kNone;
}

void sparsecg::do_method(int phase) {
  switch (method) {
    case kOrthomin: do_orthomin(phase); break;
    case kBicgstab: do_bicgstab(phase); break;
    case kLanczos: do_lanczos(phase); break;
    case kVandenberg: do_vandenberg(phase); break;
    case kPCG: do_pcg(phase); break;
    case kLSQR: do_lsqr(phase); break;
    default: break;
  }
}

void sparsecg::take_work(int count) {
  for (int k = 1; k <= count; ++k) work[k] = vectors->get_work(b->len, b->len);
}

void sparsecg::give_back_work() {
  for (int k = 1; k <= kWorkVectors; ++k) {
    if (work[k]) vectors->put_work(work[k]);
    work[k] = nullptr;
  }
}

namespace {
// Each new start divides the tolerances by a hundred, at most three times.
constexpr double kTighten = 0.01;
constexpr double kTightest = 1e-5;
}  // namespace

bool sparsecg::cg(SparseMx& a, dvector& xv, dvector& bv) {
  TRACE("sparsecg::cg");
  ok = 1;
  A = &a;
  x = &xv;
  b = &bv;
  held_views views(a, P, kept_a == &a && kept_p == P);
  if (system_size == 0) system_size = a.nrows;
  ppool_ = a.nrows >= pool_least_rows ? pool : nullptr;
  vpool_ = bv.len >= pool_least_length ? pool : nullptr;
  active_ = effective_preconditioner();
  std::snprintf(label_, sizeof label_, "%s/%s", method_name(method), preconditioner_name(active_));
  int handle = a.progress_start(label_, max_iterations);
  a.report_residual(1.0);
  if (xv.len != bv.len) xv.resize(bv.len, -1);
  double mean_x = 1.0;
  double e = 1.0;
  // The work vectors and the progress report are handed back on every way out.
  try {
    do_method(0);
    // A loose tolerance can settle the norm of x while the iterate is still worse
    // than the zero vector; the solve then starts again with a tighter one.
    for (double tighten = 1;; tighten *= kTighten) {
      asymptote asym;
      double mean_r = 1e300, least = 1e300;
      bool settled = false;
      mean_x = 1.0;
      e = 1.0;
      xv.fill(0.0);
      do_method(1);
      double rt = rel_tol * tighten, at = abs_tol * tighten;
      double growth = std::exp(std::log(100.0) / max_iterations);
      if (rr != 0) {
        iteration = 0;
        uint32_t start = clock_ms(0);
        int64_t rows = 0;
        int last = 0;
        double rnorm = 0, early_sum = 0, early_least = 1e300;
        bool aborted = false;
        for (;;) {
          ++iteration;
          if (iteration > max_iterations) {
            rt *= growth;
            at *= growth;
          }
          rows += a.nrows;
          if (rows > 20000 || iteration - last > 9) {
            if (mean_x > 0) {
              a.progress_step(handle, iteration);
              a.report_residual(e / mean_x);
            }
            last = iteration;
            rows = 0;
          }
          have_xx_ = false;
          do_method(2);
          int n = xv.len > 0 ? xv.len : 1;
          xnorm = std::sqrt((have_xx_ ? xx_ : ordered_dot(xv, xv, vpool_)) / n);
          rnorm = std::sqrt(rr / n);
          e = asym.add(iteration, xnorm, rnorm);
          mean_x = asym.mean_xnorm;
          mean_r = asym.mean_rnorm;
          // Until the history is full its mean is a stand-in, no norm of this system:
          // taken as the least, it aborted a system whose norms are past it.
          if (iteration >= asymptote::N && !std::isnan(mean_r)) least = std::min(mean_r, least);
          double limit = 1e12 * least;
          // Until the history is full the asymptote has no mean of its own; the
          // same test then runs on the mean of the norms seen so far, so that a
          // solve bad from the start does not run on unchecked.
          double tested = mean_r, tested_least = least;
          if (iteration < asymptote::N) {
            early_sum += rnorm;
            tested = early_sum / iteration;
            if (!std::isnan(tested)) early_least = std::min(tested, early_least);
            tested_least = early_least;
          }
          // A norm or estimate that is not finite is divergence, never convergence.
          bool broken = !std::isfinite(xnorm) || !std::isfinite(rnorm) || !std::isfinite(e);
          if (broken || tested > 1e12 * tested_least) {
            double shown = !std::isfinite(rnorm) ? rnorm : !std::isfinite(xnorm) ? xnorm : !std::isfinite(e) ? e : tested;
            abort_line(shown, 1e12, tested_least);
            aborted = true;
            break;
          }
          if (rows == 0) a.idle();
          if (iteration > 12 && !(e > rt * mean_x + at)) {
            settled = true;
            break;
          }
          if (iteration >= 4 * int64_t{max_iterations}) break;
          if (xnorm == 0) break;
          if (!(limit > mean_r)) break;
          if (a.stop_requested()) break;
        }
        if (!aborted) {
          if (report) {
            // Written from the stack: a solve allocates nothing for its report.
            char line[kReportSize];
            format_final_report(line, sizeof line, label_, iteration, max_iterations, rnorm, xnorm, clock_ms(start),
                                xv.len);
            std::fputs(line, thread_out());
          }
          do_method(3);
          // The stopping rule watches the solution norm settle, which a stalled
          // or diverging method can do far from the answer: the returned
          // solution must at least beat the zero vector.
          double rn = true_residual();
          double bn = std::sqrt(ordered_dot(bv, bv, vpool_));
          // The squares of a system far from 1 in size pass the range of doubles: then
          // the two norms are taken again in long double, scaled alike.
          if (!std::isfinite(bn) || !std::isfinite(rn)) wide_norms(rn, bn);
          if (!std::isfinite(rn) || !(rn < bn || rn == 0)) {
            if (settled && std::isfinite(rn) && tighten > kTightest) continue;
            abort_line(rn, 1.0, bn);
          }
        }
      } else {
        e = 1.0;
      }
      break;
    }
  } catch (...) {
    give_back_work();
    a.progress_end(handle);
    throw;
  }
  do_method(4);
  give_back_work();
  a.progress_end(handle);
  if (mean_x > 0) a.report_residual(e / mean_x);
  return ok != 0;
}

void sparsecg::abort_line(double value, double factor, double least) {
  std::fprintf(thread_out(), "SPARSECG Aborts (%g > %g * %g (%g)\n", value, factor, least, factor * least);
  ok = 0;
}

void sparsecg::wide_norms(double& rn, double& bn) {
  const dvector& r = w(1);
  long double rr = 0, bb = 0, largest = 0;
  for (int i = 1; i <= r.len; ++i) {
    if (!std::isfinite(r[i]) || !std::isfinite((*b)[i])) return;
    rr += static_cast<long double>(r[i]) * r[i];
    bb += static_cast<long double>((*b)[i]) * (*b)[i];
  }
  largest = std::max(rr, bb);
  if (largest == 0) return;
  // Both as fractions of the larger: their order and their zero are what is asked.
  rn = static_cast<double>(std::sqrt(rr / largest));
  bn = static_cast<double>(std::sqrt(bb / largest));
}

double sparsecg::true_residual() {
  dvector& r = w(1);
  A->mv(r, *x, ppool_);
  r.zaxpy(-1.0, r, *b, vpool_);
  return std::sqrt(ordered_dot(r, r, vpool_));
}

void sparsecg::jacobi_smooth(dvector& xv, dvector& bv) {
  bool borrowed = work[1] == nullptr;
  dvector* wv = borrowed ? vectors->get_work(bv.len, bv.len) : work[1];
  try {
    for (int k = 0; k < smoothing; ++k) {
      A->mv_offdiag(*wv, xv);
      xv.zaxpy(-1.0, *wv, bv, pool);
      xv.mul(*D, pool);
    }
  } catch (...) {
    if (borrowed) vectors->put_work(wv);
    throw;
  }
  if (borrowed) vectors->put_work(wv);
}
