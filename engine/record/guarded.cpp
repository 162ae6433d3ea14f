// Guarded numeric functions of the expression operators.
#include "engine/record/guarded.h"

#include <cmath>

#include "baselib/numerics/specfun.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/thrower.h"
#include "engine/record/treeops.h"

namespace guarded {

namespace {

constexpr value ok(double v) { return {v, no_fault}; }

value logarithm(double x, double scale, fault negative) {
  // Zero and positive values up to kSmallest take the logarithm of kSmallest, so the result stays
  // finite. Only a truly negative argument is a fault. The scale turns the natural logarithm into
  // another base: ln 10 gives log10.
  if (x > kSmallest) return ok(std::log(x) / scale);
  if (x < 0) return {0, negative};
  return ok(std::log(kSmallest) / scale);
}

value inverse_trig(double x, bool cosine) {
  // Rounding can push an argument slightly past 1. Up to the tolerance it is pulled back to 1 or
  // -1, where acos and asin would otherwise return NaN; beyond it the fault is given.
  if (std::fabs(x) > kTrigTolerance) return {0, cosine ? acos_range : asin_range};
  const double c = x > 1 ? 1 : (x < -1 ? -1 : x);
  return ok(cosine ? std::acos(c) : std::asin(c));
}

double bessel(int op, int n, double x) {
  switch (op) {
    // Orders 0 and 1 have functions of their own; other orders go to the general routine. The
    // default branch serves beskop, the one remaining operator that unary sends here.
    case besjop: return n == 0 ? bessel_j0(x) : n == 1 ? bessel_j1(x) : bessel_jn(n, x);
    case besyop: return n == 0 ? bessel_y0(x) : n == 1 ? bessel_y1(x) : bessel_yn(n, x);
    case besiop: return n == 0 ? bessel_i0(x) : n == 1 ? bessel_i1(x) : bessel_in(n, x);
    default: return n == 0 ? bessel_k0(x) : n == 1 ? bessel_k1(x) : bessel_kn(n, x);
  }
}

bool integral(double e) {
  // Casting a double outside the 32-bit range is undefined, so the range is tested first; the
  // negated form also turns NaN away. Whole numbers of 2^31 and more therefore count as not
  // integral.
  if (!(std::fabs(e) < 2147483648.0)) return false;
  return static_cast<double>(static_cast<int32_t>(e)) == e;
}

double upulse(double l, double r) {
  // The pulse is on while l is above 0 and r below 0, with both edges smoothed over a half-width
  // of 1% of l - r. For l = 0.05 and r = -9.95, d is 0.1, and the rising edge evaluates
  // erfc_half(-2). When l is less than r, d is negative and the first test returns 0.
  const double d = 0.01 * (l - r);
  if (l < -d || r > d) return 0;
  if (l < d) return erfc_half(-4 * l / d);
  if (r > -d) return erfc_half(4 * r / d);
  return 1;
}

}  // namespace

// These two faults come with a usable substitute value, so they are noted as status bits and the
// evaluation can go on. The others have no bit, which is how raises() tells them apart.
unsigned status_bits(fault f) {
  if (f == divide_guard) return 1u;
  if (f == negative_sqrt) return 2u;
  return 0u;
}

bool raises(fault f) { return f != no_fault && f != not_numeric && status_bits(f) == 0; }

// Faults are returned beside the value and not thrown, so the caller decides between status_bits
// and raise. `ivalue` is the operator's integer: the exponent of intpower, the order of the Bessel
// functions and expint, the variant of fuzzop.
value unary(int op, int ivalue, double x) {
  switch (op) {
    case negateop: return ok(-x);
    case intpower: return ok(ipow(x, ivalue));
    case square: return ok(x * x);
    case sqrtop:
      // The root of the magnitude with a minus sign, so -9 gives -3: the value stays finite and
      // passes through 0 without a jump.
      if (x < 0) return {-std::sqrt(-x), negative_sqrt};
      return ok(std::sqrt(x));
    case absop: return ok(std::fabs(x));
    case acosop: return inverse_trig(x, true);
    case asinop: return inverse_trig(x, false);
    case atanop: return ok(std::atan(x));
    case besjop:
    case besyop:
    case besiop:
    case beskop: return ok(bessel(op, ivalue, x));
    case cosop: return ok(std::cos(x));
    case coshop: return ok(std::cosh(x));
    case sinop: return ok(std::sin(x));
    case sinhop: return ok(std::sinh(x));
    case tanop: return ok(std::tan(x));
    case tanhop: return ok(std::tanh(x));
    case erfcop: return ok(erfc_function(x));
    case erfop: return ok(1 - erfc_function(x));
    case expop:
      // A very negative argument is simply 0, while one too large is a fault, since no finite
      // value would stand for it.
      if (x < -kMaxExponent) return ok(0);
      if (x > kMaxExponent) return {0, exp_too_large};
      return ok(std::exp(x));
    case logop: return logarithm(x, 1.0, log_negative);
    case log10op: return logarithm(x, std::log(10.0), log10_negative);
    case recipop:
      if (x == 0) return {0, recip_zero};
      return ok(1 / x);
    // Zero counts as positive here and in ustepf: both give 1.
    case signop: return ok(x < 0 ? -1 : 1);
    case ustepf: return ok(x < 0 ? 0 : 1);
    // NOT reads truth as AND and OR do (above 0 is true), so NOT of a NaN is true.
    case lognot: return ok(x > 0 ? 0 : 1);
    case passive: return ok(x);
    case gammaop: return x > 0 ? ok(gamma_function(x)) : value{0, illegal_argument};
    case eifun: return x > 0 ? ok(Ei(x)) : value{0, illegal_argument};
    case expint: return x > 0 ? ok(Expint(static_cast<uint16_t>(ivalue), x)) : value{0, illegal_argument};
    case fuzzop:
      // Variant 0 clamps to -0.5..0.5 and maps NaN to 0.5. Variant 1 is a smooth curve: its
      // constants multiply to about 1, so it has the same slope near 0, and it levels off at about
      // 0.522 on either side.
      if (ivalue == 0) return ok(std::isnan(x) ? 0.5 : (x < -0.5 ? -0.5 : (x > 0.5 ? 0.5 : x)));
      if (ivalue == 1) return ok(0.332375833 * std::atan(3.00864232 * x));
      return ok(0);
    default: return {0, not_numeric};
  }
}

value power(double b, double e) {
  if (b > 0) return ok(std::pow(b, e));
  // A base of zero or below needs a whole exponent: -2 to the -3 gives -0.125, while -2 to the 0.5
  // is a fault. Zero to a negative power is caught before pow would return infinity.
  if (e < 0) {
    if (b == 0) return {0, zero_negative_power};
    if (integral(e)) return ok(std::pow(b, e));
    return {0, fractional_power};
  }
  if (integral(e)) return ok(std::pow(b, e));
  // Only fractional exponents get here, and zero raised to a positive one is 0. Zero to the power
  // 0 was already answered by pow above, as 1.
  if (b == 0) return ok(0);
  return {0, fractional_power};
}

value divide(double l, double r) {
  // Tested first, so 0 / 0 is 0 without a fault.
  if (l == 0) return ok(0);
  // Compared by multiplication, so nothing is divided by r before it is known to be large enough;
  // a nonzero l over r = 0 always takes this branch.
  if (std::fabs(l) * kSmallest >= std::fabs(r)) {
    const double g = static_cast<double>(kDivideGuard) * l;
    // The sign of l r from the signs: the product itself may underflow.
    return {r != 0 && (l < 0) != (r < 0) ? -g : g, divide_guard};
  }
  return ok(l / r);
}

value binary(int op, double l, double r) {
  switch (op) {
    case addop: return ok(l + r);
    case subop: return ok(l - r);
    case mulop: return ok(l * r);
    case divop: return divide(l, r);
    // The result takes the sign of l: -7 and 3 give -1.
    case modop: return ok(std::fmod(l, r));
    case powerop: return power(l, r);
    case atan2op: {
      const double a = std::atan2(l, r);
      // A negative angle gets a full turn added, so l = -1 and r = 0 give three quarters of a turn
      // instead of minus one quarter.
      return ok(a < 0 ? a + kTwoPi : a);
    }
    case minop: return ok(r > l ? l : r);
    case maxop: return ok(r > l ? r : l);
    case urampf:
      if (l < 0) return ok(0);
      // Here l is at least 0 and r is below 0, so the divisor is positive: l = 1 and r = -3 give
      // 0.25.
      if (r < 0) return ok(l / (l - r));
      return ok(1);
    case upulsef: return ok(upulse(l, r));
    case ltnop: return ok(l < r ? 1 : 0);
    case leqop: return ok(l <= r ? 1 : 0);
    case equop: return ok(l == r ? 1 : 0);
    case neqop: return ok(l != r ? 1 : 0);
    case geqop: return ok(l >= r ? 1 : 0);
    case gtrop: return ok(l > r ? 1 : 0);
    case logor: return ok(l > 0 || r > 0 ? 1 : 0);
    case logand: return ok(l > 0 && r > 0 ? 1 : 0);
    case gammai: return l > 0 ? ok(Gammaq1(l, r > 0 ? r : 0)) : value{0, illegal_argument};
    default: return {0, not_numeric};
  }
}

// For a power, a is the base and b the exponent, which is why the text takes them in the order b,
// a. The other formatted texts use a alone.
std::string message(fault f, double a, double b) {
  switch (f) {
    case divide_guard: return "Divide by Zero";
    case exp_too_large: return format_text("Argument of EXP is too large(%g)\nMaximum allowed is %g", a, kMaxExponent);
    case log_negative: return format_text("Log of negative number (%g)", a);
    case log10_negative: return format_text("Log10 of negative number (%g)", a);
    case recip_zero: return "Reciprocal of Zero";
    case zero_negative_power: return "Negative Power of Zero";
    case fractional_power: return format_text("Fractional Power(%g)\nof Negative Number(%g)", b, a);
    case acos_range: return "ACOS Argument Out of Range";
    case asin_range: return "ASIN Argument Out of Range";
    case illegal_argument: return "Illegal Function Argument";
    default: return "";
  }
}

namespace {
// Per thread, so a thread that defers its faults does not change how the others report theirs.
thread_local bool deferring = false;
thread_local tree* deferred_node = nullptr;
}  // namespace

// The previous state is kept and put back by the destructor, so these objects may nest if they are
// destroyed in reverse order on the thread that made them.
deferred_faults::deferred_faults() : prior_(deferring), prior_node_(deferred_node) {
  deferring = true;
  deferred_node = nullptr;
}

deferred_faults::~deferred_faults() {
  deferring = prior_;
  deferred_node = prior_node_;
}

// Read this while the object lives: the destructor restores the outer scope's node.
tree* deferred_faults::node() const { return deferred_node; }

void tree_fault(tree* node, const char* text, const char* extra1, const char* extra2) {
  if (deferring) {
    // Quietly: the caller writes the one report of it.
    deferred_node = node;
    // The deferred form carries only the main text; extra1 and extra2 go no further than the
    // direct report below.
    rt_exception held;
    held.kind = 1;
    held.set_text(text ? text : "");
    throw held;
  }
  Thrower::tree_error(node, text, extra1, extra2);
}

void raise(tree* node, fault f, double a, double b) {
  const std::string text = message(f, a, b);
  // This fault is handed to raise_trap with its text alone; the others go to tree_fault together
  // with the node.
  if (f == illegal_argument) raise_trap(text.c_str());
  tree_fault(node, text.c_str());
}

}  // namespace guarded
