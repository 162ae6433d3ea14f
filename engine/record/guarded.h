// The numeric functions of expression operators with their guards, shared by
// evaluation and constant folding so that a fold never gives what evaluation would not.
#pragma once
#include <cstdint>
#include <string>

class tree;

namespace guarded {

// The engine's numeric limits.
constexpr double kLargest = 1e300;
constexpr double kSmallest = 1e-300;
constexpr double kMaxExponent = 690.7755279;
// Substitute of an overflowing quotient; held in single precision.
constexpr float kDivideGuard = 1e37f;
constexpr double kTrigTolerance = 1.00001;
constexpr double kTwoPi = 6.283185307179586;

// What a function met besides its value. Recorded faults return a substitute and
// set a status bit; raised faults stop evaluation with a message at the node.
enum fault : uint8_t {
  no_fault,
  divide_guard,     // recorded: status bit 0
  negative_sqrt,    // recorded: status bit 1
  exp_too_large,
  log_negative,
  log10_negative,
  recip_zero,
  zero_negative_power,
  fractional_power,
  acos_range,
  asin_range,
  illegal_argument,  // a trap, not a script error
  not_numeric        // the operator is not a function of its operand values alone
};

struct value {
  double v;
  fault f;
  bool ok() const { return f == no_fault; }
};

// The status bits a recorded fault sets (0 for none).
unsigned status_bits(fault f);
bool raises(fault f);

// One-operand operators over x; ivalue is the node's integer (power, order, kind).
value unary(int op, int ivalue, double x);
// Two-operand operators over (l, r); MIN and MAX without their branch history,
// UPULSE in its plain form.
value binary(int op, double l, double r);
value power(double base, double exponent);
value divide(double l, double r);

// The message of a raised fault with the operand values it names: x for the
// one-operand functions, (base, exponent) for POWER.
std::string message(fault f, double a, double b);
// Raises a fault at the node: a tree error, or the trap of an illegal argument.
[[noreturn]] void raise(tree* node, fault f, double a, double b);
// An evaluation error at the node: a tree error, or held back under deferred_faults
// (where the extra texts are left out).
[[noreturn]] void tree_fault(tree* node, const char* message, const char* extra1 = nullptr,
                             const char* extra2 = nullptr);

// While one lives on a thread, a fault raised there is not shown: it is thrown as a
// plain failure with its node kept, so that a pool pass, whose workers may all meet
// it, shows it once from the calling thread at the node's script position.
class deferred_faults {
 public:
  deferred_faults();
  ~deferred_faults();
  deferred_faults(const deferred_faults&) = delete;
  deferred_faults& operator=(const deferred_faults&) = delete;
  // The node of the fault raised in this scope, or none.
  tree* node() const;

 private:
  bool prior_;
  tree* prior_node_;
};

}  // namespace guarded
