// Arrays and matrices as the script reader uses them: boundary paths given as LIST of
// ARRAY or MATRIX points (the unit square traced from the listed corners must mesh to
// area 1 and hold a linear field exactly) and SIZEOF, whether the elements are written
// out or computed from other arrays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/silent_script.h"

namespace {

struct list_case {
  const char* name;
  const char* definitions;
  const char* path;  // the region's path after START(0,0)
};

class ListPaths : public ::testing::TestWithParam<list_case>, protected silent_script_run {};

double reported(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  EXPECT_NE(at, std::string::npos) << key << " in\n" << text;
  return at == std::string::npos ? -1 : std::strtod(text.c_str() + at + key.size(), nullptr);
}

TEST_P(ListPaths, TracesTheUnitSquare) {
  const list_case& c = GetParam();
  const std::string script = std::string("TITLE 'list'\nVARIABLES\n  u\nDEFINITIONS\n") + c.definitions +
                             "EQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n  REGION 1\n"
                             "    START(0,0) VALUE(u) = 1 + 2*x - 3*y\n    LINE " +
                             c.path +
                             " TO CLOSE\nPLOTS\n  SUMMARY EXPORT FILE 'r.txt'\n"
                             "    REPORT area_integral(1) REPORT globalmax(abs(u - (1 + 2*x - 3*y)))\nEND\n";
  const program_run r = run(script);
  ASSERT_EQ(r.exit_code, 0) << c.name << "\n" << r.output << r.errors;
  const std::string text = work.read("r.txt");
  EXPECT_NEAR(reported(text, "area_integral(1)="), 1.0, 1e-9) << c.name;
  EXPECT_LT(reported(text, "globalmax(abs(u - (1 + 2*x - 3*y)))="), 1e-5) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ListPaths,
    ::testing::Values(
        list_case{"written_arrays", "  px = ARRAY (1, 1, 0)\n  py = ARRAY (0, 1, 1)\n", "LIST(px, py)"},
        list_case{"computed_arrays", "  hx = ARRAY (0.5, 0.5, 0)\n  hy = ARRAY (0, 0.5, 0.5)\n  px = 2*hx\n  py = 2*hy\n",
                  "LIST(px, py)"},
        list_case{"written_matrix", "  m = MATRIX ((1, 1, 0), (0, 1, 1))\n", "LIST(m)"},
        list_case{"computed_matrix", "  h = MATRIX ((0.5, 0.5, 0), (0, 0.5, 0.5))\n  m = 2*h\n", "LIST(m)"}),
    [](const ::testing::TestParamInfo<list_case>& i) { return std::string(i.param.name); });

// SIZEOF counts the elements of an array and the rows of a matrix, also when they are
// computed from others: 3 + 10*2 + 100*3 + 1000*2.
class ArraySizes : public ::testing::Test, protected silent_script_run {};

TEST_F(ArraySizes, CountComputedElements) {
  const program_run r = run(
      "TITLE 'sizes'\nVARIABLES\n  u\nDEFINITIONS\n  a = ARRAY (1, 2, 3)\n  b = 2*a\n"
      "  m = MATRIX ((1, 2, 3), (4, 5, 6))\n  mm = m/2\n  t = MATRIX ((1, 2), (3, 4), (5, 6))\n  tt = -t\n"
      "  n = SIZEOF(b) + 10*SIZEOF(mm) + 100*SIZEOF(tt) + 1000*SIZEOF(m)\n"
      "EQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n  REGION 1\n    START(0,0) VALUE(u) = 0\n"
      "    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nPLOTS\n  SUMMARY EXPORT FILE 'n.txt'\n    REPORT(n)\nEND\n");
  ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
  EXPECT_DOUBLE_EQ(reported(work.read("n.txt"), "n="), 2323.0);
}

// An array filled over the values of a computed array: b = (1, 4, 9), so 3 + 10*9.
TEST_F(ArraySizes, FillOverComputedValues) {
  const program_run r = run(
      "TITLE 'fill'\nVARIABLES\n  u\nDEFINITIONS\n  h = ARRAY (0.5, 1, 1.5)\n  a = 2*h\n"
      "  b = ARRAY FOR t(a) : t^2\n  n = SIZEOF(b) + 10*b[3]\n"
      "EQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n  REGION 1\n    START(0,0) VALUE(u) = 0\n"
      "    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE\nPLOTS\n  SUMMARY EXPORT FILE 'n.txt'\n    REPORT(n)\nEND\n");
  ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
  EXPECT_DOUBLE_EQ(reported(work.read("n.txt"), "n="), 93.0);
}

}  // namespace
