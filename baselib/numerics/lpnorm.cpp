// Lp norm accumulation with a guarded power and the matching roots.
#include "baselib/numerics/lpnorm.h"

#include <cmath>

#include "baselib/numerics/numconst.h"
#include "baselib/numerics/specfun.h"
#include "baselib/runtime/exception.h"

void lpnorm::init(int sel) {
  p = sel;
  count = 0;
  sum = 0;
  // Solves guard^p = 1e300 through logarithms, so p = 2 gives about 1e150. A selector of 1 or less
  // takes the limit itself, which also keeps 0 out of the division.
  guard = sel > 1 ? std::exp(std::log(numconst::huge) / sel) : numconst::huge;
}

// Keeps p and guard, so the next series needs no init.
void lpnorm::clear() {
  count = 0;
  sum = 0;
}

void lpnorm::add(double x) {
  if (std::fabs(x) > guard) {
    sum = numconst::huge;  // replaced, not increased
  } else {
    sum += power(x);  // raises before anything is counted
  }
  count += 1;
}

double lpnorm::power(double x) const {
  double a = std::fabs(x);
  if (a > guard) return numconst::huge;
  // For small p the higher products may overflow to infinity unused: p = 1 with 1e200 still
  // returns a.
  double a2 = a * a, a3 = a2 * a, a4 = a2 * a2, a6 = a3 * a3;
  switch (p) {
    case 1: return a;
    case 2: return a2;
    case 3: return a3;
    case 4: return a4;
    case 5: return a4 * a;
    case 6: return a6;
    case 7: return a3 * a2 * a2;
    case 8: return a4 * a4;
    case 9: return a6 * a3;
    case 10: return (a2 * a2) * (a2 * a2) * a2;
    case 11: return a6 * a4 * a;
    case 12: return a6 * a6;
    case 13: return a6 * a6 * a;
    case 14: return a6 * a6 * a2;
    case 15: return a3 * a6 * a6;
    case 16: return (a4 * a4) * (a4 * a4);
    default: raise_uncle("Bad Norm Selector");
  }
}

double lpnorm::root(double x) const {
  switch (p) {
    case 1: return x;
    case 2: return std::sqrt(x);
    case 3: return cube_root(x, std::sqrt(x));
    case 4: return std::sqrt(std::sqrt(x));
    case 6: {
      // The sixth root is the cube root of the square root: 64 gives 8, then 2.
      double s = std::sqrt(x);
      return cube_root(s, std::sqrt(s));
    }
    case 8: return std::sqrt(std::sqrt(std::sqrt(x)));
    case 16: return std::sqrt(std::sqrt(std::sqrt(std::sqrt(x))));
    // A zero x gives log minus infinity, and exp brings that back to 0 for positive p.
    default: return std::exp(std::log(x) / p);
  }
}

double lpnorm::norm() const { return count == 0 ? 0 : root(sum / count); }

double lpnorm::mean() const { return count == 0 ? sum : sum / count; }

// Both sides must share p, since only count and sum are combined.
void lpnorm::merge(const lpnorm& other) {
  count += other.count;
  sum += other.sum;
}
