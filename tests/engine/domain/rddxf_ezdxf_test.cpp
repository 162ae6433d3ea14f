// Drawings written by an independent DXF writer (the ezdxf package, when installed):
// the plate of the examples with the handles, subclass markers, owner links and
// extra tables and sections of R2000 and R12 files.
#include <sys/wait.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/domain/dxf_conversion.h"

namespace {

// The plate's script with the merge distance of these larger drawings and one region more.
std::string plate_with(const char* region) {
  std::string script = kPlateScript;
  const std::string merge = "SELECT MERGEDIST=0.001\n";
  script.replace(script.find(merge), merge.size(), "SELECT MERGEDIST=0.0025\n");
  return script.insert(script.find("PLOTS\n"), region);
}

class Ezdxf : public testing::Test {
 protected:
  void SetUp() override {
    std::string command = "/usr/bin/python3 '" + test_source("engine/domain/ezdxf_drawings.py") + "' '" +
                          folder_.path() + "' 2>&1";
    int status = std::system(command.c_str());
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 77 || code == 127) GTEST_SKIP() << "python3 with ezdxf is not installed";
    ASSERT_EQ(code, 0) << command;
  }
  TempFolder folder_;
};

TEST_F(Ezdxf, R2000PlateWithEllipse) {
  Conversion c = convert(folder_.read("plate2000.dxf"));
  EXPECT_EQ(c.result, 0) << c.dxf_error();
  EXPECT_TRUE(c.messages.empty());
  EXPECT_EQ(c.script, plate_with("  REGION 3 'E'\n"
                                  "    start( 25., 5.)\n"
                                  "    arc(center= 25., 2. rotate= 90.) to ( 23.5, 2.)\n"
                                  "    arc(center= 25., 2. rotate= 90.) to ( 25.,-1.)\n"
                                  "    line to ( 25., 5.)\n"));
}

TEST_F(Ezdxf, R12PlateWithArcs) {
  Conversion c = convert(folder_.read("plate12.dxf"));
  EXPECT_EQ(c.result, 0) << c.dxf_error();
  EXPECT_TRUE(c.messages.empty());
  EXPECT_EQ(c.script, plate_with("  REGION 3 'A'\n"
                                  "    start( 20., 2.)\n"
                                  "    line to ( 24., 2.)\n"
                                  "    arc(center= 24., 1.) angle=-180.\n"
                                  "    line to ( 20., 0.)\n"
                                  "    arc(center= 20., 1.) angle=-180.\n"));
}

// Entities on a layer that the LAYER table does not declare are read all the same,
// and the table's Defpoints layer, which holds nothing, gives no empty region. The
// hole, drawn inside the plate, comes after it so that the plate does not cover it.
TEST_F(Ezdxf, UndeclaredLayerIsReadAndNoEmptyRegionIsWritten) {
  Conversion c = convert(folder_.read("undeclared.dxf"));
  EXPECT_EQ(c.result, 0) << c.dxf_error();
  EXPECT_TRUE(c.messages.empty());
  EXPECT_EQ(c.script,
            "SELECT MERGEDIST=0.0002\n"
            "BOUNDARIES\n"
            "  REGION 1 'PLATE'\n"
            "    start( 0., 0.)\n"
            "    line to ( 2., 0.)\n"
            "    line to ( 2., 1.)\n"
            "    line to ( 1., 1.)\n"
            "    line to ( 1., 2.)\n"
            "    line to ( 0., 2.)\n"
            "    line to ( 0., 0.)\n"
            "  REGION 2 'HOLE'\n"
            "    start( 0.75, 0.5)\n"
            "    arc(center= 0.5, 0.5) angle= 360.\n"
            "END\n");
}

}  // namespace
