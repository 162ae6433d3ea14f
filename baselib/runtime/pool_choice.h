// Which of a pool's workers and one thread take the next job of a kind (a held
// matrix's triangular sweep, its incomplete factor, a vector kernel of a size),
// from the times the two took lately.
//
// Both ways give the very same bits, so the choice never changes a result.
// A pool's sweep waits on its workers many times a sweep: on a quiet machine
// it is the quicker, on a machine whose processors are shared with other
// programs a worker taken off its processor holds up the others, and one
// thread is quicker. So the sweeps start on the pool, then one thread's plan
// is timed once, and the quicker takes the sweeps; the slower is timed again
// every kRetry sweeps, as the load of the machine changes. Once it has lost
// kPatience times running, each further loss doubles the gap before its next
// trial, up to kMostRetry: a pool three times slower on a busy machine would
// otherwise cost a tenth more sweep time; a trial it wins brings the gap back,
// and so does the quicker way falling behind on its own times.
//
// A way's first job after the other's is not timed, once the way has a time:
// it pays for what the other left behind (workers asleep, caches holding other
// data). A trial is then two jobs, the second timed. Seen on a pooled sweep
// timed 0.4-3.6 ms at its one-job trials and 0.09 ms once running: one
// thread's 0.19 ms kept the sweeps, the gap grew, and the pool was shut out for
// the rest of the hold.
//
// A job that one thread must never take longer to do because a pool exists (the
// incomplete factor, which a run does once) starts on one thread instead and
// tries the pool only at its first retry.
#pragma once

class pool_choice {
 public:
  enum class first { pool, one_thread };
  explicit pool_choice(first start = first::pool) : start_(start) {}

  // True when the pool should take the next job.
  bool pooled() const {
    if (start_ == first::one_thread && time_[1] == 0) return time_[0] != 0 && runs_ >= next_retry_;
    if (time_[1] == 0) return true;
    if (time_[0] == 0) return false;
    bool quicker = time_[1] <= time_[0];
    return runs_ == next_retry_ ? !quicker : quicker;
  }
  // Records the seconds the sweep took: the plan taken keeps a running mean,
  // the one timed again after a while takes the new time as it stands.
  void took(bool pooled, double seconds) {
    const int way = pooled ? 1 : 0;
    double& t = time_[way];
    const bool retried = runs_ == next_retry_;
    const bool cold = last_ != way && t != 0;
    last_ = way;
    if (cold) {
      if (retried) next_retry_ = runs_ + 1;  // the trial's timed job is the next
      ++runs_;
      return;
    }
    const bool timed = time_[0] != 0 && time_[1] != 0;
    const bool led = timed && (time_[1] <= time_[0]) == pooled;
    t = t == 0 || retried ? seconds : 0.75 * t + 0.25 * seconds;
    const bool pool_quicker = time_[1] <= time_[0];
    if (retried) {
      if (pool_quicker != pooled) {
        if (++losses_ >= kPatience) gap_ = gap_ * 2 < kMostRetry ? gap_ * 2 : kMostRetry;
      } else {
        losses_ = 0;
        gap_ = kRetry;
      }
      next_retry_ = runs_ + gap_;
    } else if (led && pool_quicker != pooled) {
      // The way that took the jobs fell behind on its own times (a slow spell
      // of the machine, one job held up): the other takes them, and this one
      // is timed again after kRetry jobs, not after the gap that the other's
      // lost trials had grown.
      losses_ = 0;
      gap_ = kRetry;
      next_retry_ = runs_ + kRetry;
    }
    ++runs_;
  }
  void reset() { *this = pool_choice(start_); }
  // True when both have been timed and one thread was the quicker.
  bool one_thread_won() const { return time_[0] != 0 && time_[1] != 0 && time_[0] < time_[1]; }

 private:
  static constexpr int kRetry = 32;
  static constexpr int kPatience = 3;
  static constexpr int kMostRetry = 512;
  first start_;
  double time_[2] = {0, 0};  // one thread's, the pool's; 0 before the first
  int runs_ = 0;
  int next_retry_ = kRetry - 1;  // the run that times the slower again
  int gap_ = kRetry;
  int losses_ = 0;  // the slower's trials lost running
  int last_ = -1;  // the way of the last job
};
