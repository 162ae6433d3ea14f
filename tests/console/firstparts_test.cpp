// SELECT FIRSTPARTS decides what a NATURAL condition holds when the equation has a
// first-order term: u'' - u' = 0 on [0,1] with u(0) = 0 and NATURAL(u) = 1 at x = 1.
// Off, the natural flux is u' alone: u = (e^x - 1)/e, u(1) = 1 - 1/e. On, the term
// -u' is integrated by parts as well and the flux is u' - u: u = e^x - 1, u(1) = e - 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/silent_script.h"

namespace {

class FirstParts : public ::testing::Test, protected silent_script_run {};

TEST_F(FirstParts, DecidesTheNaturalFluxOfAFirstOrderTerm) {
  const double e = std::exp(1.0);
  struct row {
    const char* value;
    double end;
  };
  for (const row& r : {row{"OFF", 1 - 1 / e}, row{"ON", e - 1}}) {
    const program_run run_ = run(std::string("TITLE 'first-order term by parts'\nSELECT FIRSTPARTS=") + r.value +
                                 "\nCOORDINATES cartesian1\nVARIABLES\n  u\nEQUATIONS\n  div(grad(u)) - dx(u) = 0\n"
                                 "BOUNDARIES\n  REGION 1\n    START(0) POINT VALUE(u)=0 LINE TO (1) POINT NATURAL(u)=1\n"
                                 "PLOTS\n  SUMMARY EXPORT FILE 'r.txt' REPORT(val(u,1))\nEND\n");
    ASSERT_EQ(run_.exit_code, 0) << r.value << "\n" << run_.output << run_.errors;
    const std::string text = work.read("r.txt");
    const std::string key = "val(u,1)=";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NEAR(std::strtod(text.c_str() + at + key.size(), nullptr), r.end, 1e-4) << r.value;
  }
}

}  // namespace
