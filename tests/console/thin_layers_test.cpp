// The thin and sharp solids of the examples folder meshed at grid sizes that used to
// hang, crash or fail: each run ends done with the script's known answer. A run that
// does not end within its time limit, or dies, fails; one that cannot build its mesh
// fails too, and must still say why and not end done. The whole range of grid sizes is
// bench/'s sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct thin_case {
  const char* name;
  std::vector<int> ngrids;
  double inside;        // u at the script's reported point
  double volume;        // the enclosed volume
  double volume_share;  // how far below it the chords of a circle may bring the mesh's
};

class ThinLayers : public ::testing::Test {
 protected:
  TempFolder home;
  TempFolder work;
};

// The value after "label= " in a summary print file, NaN when missing.
double reported(const std::string& print, const std::string& label) {
  const size_t at = print.find(" " + label + "= ");
  return at == std::string::npos ? std::nan("") : std::stod(print.substr(at + label.size() + 3));
}

TEST_F(ThinLayers, EachGridSizeMeshesWithItsKnownAnswer) {
  const thin_case cases[] = {
      {"thin_wedge", {20, 37, 41, 48, 64, 74, 85, 119}, 1.216, 0.1 * 0.01745240643728351, 0},
      {"thin_shell", {14, 30, 32, 50, 52, 56}, 0.505, kPi * 0.25 * 0.02, 0.01},
      {"thin_disk", {20, 56}, 0.43, kPi * 0.25 * 0.02, 0.01},
      {"thin_tube", {30}, 1.995, kPi * (0.25 - 0.49 * 0.49), 0.01},
  };
  for (const thin_case& c : cases) {
    const std::string text = read_test_source(std::string("../examples/") + c.name + ".pde");
    const size_t at = text.find("ngrid = ");
    ASSERT_NE(at, std::string::npos) << c.name;
    const size_t end = text.find('\n', at);
    for (int n : c.ngrids) {
      SCOPED_TRACE(testing::Message() << c.name << " at NGRID " << n);
      const std::string base = std::string(c.name) + "_" + std::to_string(n);
      work.write(base + ".pde", text.substr(0, at) + "ngrid = " + std::to_string(n) + text.substr(end));
      const program_run r = run_program(MORVANE6C, {base}, home.path(), work.path(), {}, false, 300);
      ASSERT_NE(r.exit_code, -1) << "killed or died\n" << r.output;
      const std::string log = work.read(base + ".log");
      if (log.find("--DONE--") != std::string::npos) {
        const std::string print = work.read(base + ".p01");
        // The cells hold u exactly: to the print's last decimal.
        EXPECT_NEAR(reported(print, "inside"), c.inside, 1e-6) << print;
        // The print file keeps six decimals.
        const double v = reported(print, "volume");
        EXPECT_LE(v, c.volume * (1 + 1e-3)) << print;
        EXPECT_GE(v, c.volume * (1 - c.volume_share - 1e-3)) << print;
      } else {
        ADD_FAILURE() << "no mesh";
        // The mesher's own words on the console, the failed stage in the log.
        EXPECT_NE(r.output.find("Mesh Construction Has Failed\nin Layer 1 Region 1!"), std::string::npos)
            << r.output;
        EXPECT_NE(log.find("Mesh Generation Failed"), std::string::npos) << log;
        EXPECT_EQ(r.output.find("Please contact"), std::string::npos) << r.output;
      }
    }
  }
}

}  // namespace
