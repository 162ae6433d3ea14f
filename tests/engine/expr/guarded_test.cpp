// Guarded numeric functions: values, substitutes with their status bits, and the
// faults that evaluation reports with the operand values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/record/guarded.h"
#include "engine/record/treeops.h"

namespace {

// Each row of the table holds a guarded call that ran while the table was built, next to the value
// and fault it must carry. The first test walks the rows, checking the fault each time and the
// value only where that fault does not raise. It then checks the status bits and which faults
// raise. The second test builds the message text straight from a fault and two operands, with no
// evaluation before it.
struct guard_case {
  const char* what;
  guarded::value v;
  // For a fault that raises, this is a filler 0 that goes uncompared, as in the "ln -1" row. A
  // fault that does not raise still has a substitute to check: sqrt of -4 must give -2.
  double value;
  guarded::fault fault;
};

TEST(Guarded, FunctionsGiveTheirValueSubstituteOrFault) {
  // Logarithms of 0 are held at this floor, about -690.776, so "log10 0" expects that divided by
  // ln 10, which is -300.
  const double ln_floor = std::log(1e-300);
  const guard_case cases[] = {
      {"sqrt 4", guarded::unary(sqrtop, 0, 4), 2, guarded::no_fault},
      {"sqrt -4", guarded::unary(sqrtop, 0, -4), -2, guarded::negative_sqrt},
      {"ln -1", guarded::unary(logop, 0, -1), 0, guarded::log_negative},
      {"ln 0", guarded::unary(logop, 0, 0), ln_floor, guarded::no_fault},
      {"log10 0", guarded::unary(log10op, 0, 0), ln_floor / std::log(10.0), guarded::no_fault},
      {"log10 -1", guarded::unary(log10op, 0, -1), 0, guarded::log10_negative},
      {"exp 1000", guarded::unary(expop, 0, 1000), 0, guarded::exp_too_large},
      {"exp -1000", guarded::unary(expop, 0, -1000), 0, guarded::no_fault},
      {"recip 0", guarded::unary(recipop, 0, 0), 0, guarded::recip_zero},
      {"acos 1.000005", guarded::unary(acosop, 0, 1.000005), 0, guarded::no_fault},
      {"acos 1.0001", guarded::unary(acosop, 0, 1.0001), 0, guarded::acos_range},
      {"sign 0", guarded::unary(signop, 0, 0), 1, guarded::no_fault},
      {"fuzz ramp 2", guarded::unary(fuzzop, 0, 2), 0.5, guarded::no_fault},
      {"gamma 0", guarded::unary(gammaop, 0, 0), 0, guarded::illegal_argument},
      {"1/0", guarded::divide(1, 0), 1e37f, guarded::divide_guard},
      {"-2/1e-310", guarded::divide(-2, 1e-310), 2e37f, guarded::divide_guard},
      {"0/0", guarded::divide(0, 0), 0, guarded::no_fault},
      {"1/1e-299", guarded::divide(1, 1e-299), 1e299, guarded::no_fault},
      {"(-8)^(1/3)", guarded::power(-8, 1.0 / 3), 0, guarded::fractional_power},
      {"0^-1", guarded::power(0, -1), 0, guarded::zero_negative_power},
      {"0^0.5", guarded::power(0, 0.5), 0, guarded::no_fault},
      {"(-2)^3", guarded::power(-2, 3), -8, guarded::no_fault},
      {"atan2(-1, 0)", guarded::binary(atan2op, -1, 0), 1.5 * M_PI, guarded::no_fault},
      {"uramp(1, -1)", guarded::binary(urampf, 1, -1), 0.5, guarded::no_fault},
      {"neq NaN", guarded::binary(neqop, NAN, 1), 1, guarded::no_fault},
      {"vector op", guarded::unary(vlength, 0, 1), 0, guarded::not_numeric},
  };
  for (const guard_case& c : cases) {
    EXPECT_EQ(c.v.f, c.fault) << c.what;
    if (!guarded::raises(c.fault)) {
      EXPECT_DOUBLE_EQ(c.v.v, c.value) << c.what;
    }
  }
  // The two faults have different bits, so one status word can record both.
  EXPECT_EQ(guarded::status_bits(guarded::divide_guard), 1u);
  EXPECT_EQ(guarded::status_bits(guarded::negative_sqrt), 2u);
  EXPECT_FALSE(guarded::raises(guarded::negative_sqrt));
  EXPECT_TRUE(guarded::raises(guarded::log_negative));
}

TEST(Guarded, MessagesNameTheOperands) {
  // Operands go in as base, then exponent, but the text prints the exponent first, to six
  // significant digits.
  EXPECT_EQ(guarded::message(guarded::fractional_power, -8, 1.0 / 3), "Fractional Power(0.333333)\nof Negative Number(-8)");
  // Only the first operand appears here. The limit 690.776 is 300 times ln 10, the negated
  // logarithm floor of the table above.
  EXPECT_EQ(guarded::message(guarded::exp_too_large, 700, 0), "Argument of EXP is too large(700)\nMaximum allowed is 690.776");
  EXPECT_EQ(guarded::message(guarded::log_negative, -1, 0), "Log of negative number (-1)");
  EXPECT_EQ(guarded::message(guarded::recip_zero, 0, 0), "Reciprocal of Zero");
}

}  // namespace
