// FILLET and BEVEL corners the script cannot have: a third path ending at the corner, a
// cut longer than a side beside it, a point where the path runs straight on. Each stops
// at the FILLET or BEVEL of its line, as the script's error: a size that does not fit
// at the size (the column just past it), a corner that cannot take one at the keyword.
#include "boundary_fixture.h"

namespace {

TEST_F(BoundaryTest, FilletsThatCannotBeCutStopAtTheirLine) {
  struct row {
    const char* corner;  // the path from (10,0) on, around a square of side 10
    const char* text;
    bool at_size;  // the error's column just past the size, else just past the keyword
  };
  const row rows[] = {
      {"TO (10,10) FILLET(20) TO (0,10) TO CLOSE", "FILLET(20) does not fit this corner", true},
      {"TO (10,10) BEVEL(15) TO (0,10) TO CLOSE", "BEVEL(15) does not fit this corner", true},
      {"TO (10,5) FILLET(1) TO (10,10) TO (0,10) TO CLOSE", "FILLET(1) does not fit this corner", true},
      {"TO (10,10) FILLET(1) TO (0,10) TO CLOSE\nREGION 2 START(10,10) LINE TO (12,12) TO (10,12) TO CLOSE",
       "fillet joint needs two boundaries", false},
  };
  for (const row& r : rows) {
    fresh();
    rt_exception e = parse(with_u(std::string("REGION 1 START(0,0) LINE TO (10,0)\n") + r.corner));
    // A script error, not the internal fault that asks the user to report it.
    ASSERT_EQ(e.kind, 100) << r.corner << ": " << e.text();
    EXPECT_EQ(std::string(e.text()).rfind(r.text, 0), 0u) << r.corner << ": " << e.text();
    ASSERT_NE(e.location(), nullptr) << r.corner;
    EXPECT_EQ(e.location()->line, 4) << r.corner;
    const std::string corner = r.corner;
    size_t key = corner.find("FILLET");
    if (key == std::string::npos) key = corner.find("BEVEL");
    const size_t past = r.at_size ? corner.find(')', key) + 1 : corner.find('(', key);
    EXPECT_EQ(e.location()->column, static_cast<int>(past) + 1) << r.corner;
  }
  // A corner the cut fits: read, and built without a word.
  fresh();
  EXPECT_EQ(build(with_u("REGION 1 START(0,0) LINE TO (10,0) TO (10,10) FILLET(9.9) TO (0,10) TO CLOSE")).kind, 0);
}

}  // namespace
