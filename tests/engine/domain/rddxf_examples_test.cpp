// Tutorial-like drawings and the scripts they give, worked out from their geometry:
// a plate with rounded corners and a hole, arcs and lines drawn every which way, a
// tilted half ellipse, a bulge of three quarters of a turn, and the texts that make
// the conditions and the other sections of a script.
#include <gtest/gtest.h>

#include "engine/domain/dxf_conversion.h"

namespace {

struct Example {
  const char* drawing;
  const char* script;
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.drawing; }

const Example kExamples[] = {
    // Corners of radius 1 drawn as bulges of tan(pi/8); the hole a CIRCLE of radius 1 about (5,3).
    {"plate.dxf", kPlateScript},
    // The same plate with HOLE listed before PLATE in the LAYER table: the hole still
    // comes after the plate, or the plate's region would cover it.
    {"plate_hole_first.dxf", kPlateScript},
    // A slot 4 long and 2 wide traversed clockwise from its top line: both
    // counter-clockwise ARCs and the bottom line are turned round.
    {"mixed_directions.dxf",
     "SELECT MERGEDIST=0.0006\n"
     "BOUNDARIES\n"
     "  REGION 1 'A'\n"
     "    start( 0., 2.)\n"
     "    line to ( 4., 2.)\n"
     "    arc(center= 4., 1.) angle=-180.\n"
     "    line to ( 0., 0.)\n"
     "    arc(center= 0., 1.) angle=-180.\n"
     "END\n"},
    // Half an ellipse about (5,2), semi-axes 3 (upright) and 1.5, closed by its diameter.
    {"ellipse_arc.dxf",
     "SELECT MERGEDIST=0.0006\n"
     "BOUNDARIES\n"
     "  REGION 1 'E'\n"
     "    start( 5., 5.)\n"
     "    arc(center= 5., 2. rotate= 90.) to ( 3.5, 2.)\n"
     "    arc(center= 5., 2. rotate= 90.) to ( 5.,-1.)\n"
     "    line to ( 5., 5.)\n"
     "END\n"},
    // A disc of radius 1 about (3,2) without its lower right quarter: bulge tan(67.5 degrees).
    {"polyline_major.dxf",
     "SELECT MERGEDIST=0.0002\n"
     "BOUNDARIES\n"
     "  REGION 1 'K'\n"
     "    start( 3., 2.)\n"
     "    line to ( 4., 2.)\n"
     "    arc(center= 3., 2.) angle= 270.\n"
     "    line to close\n"
     "END\n"},
    {"conditions.dxf",
     "TITLE 'Heat in a square'\n"
     "VARIABLES\n"
     "  temp\n"
     "EQUATIONS\n"
     "  div(grad(temp))=0\n"
     "SELECT MERGEDIST=0.001\n"
     "BOUNDARIES\n"
     "  REGION 1 'S'\n"
     "    k = 2\n"
     "    start( 0., 0.)\n"
     "    VALUE(temp)=0\n"
     "    line to ( 10., 0.)\n"
     "    NATURAL(temp)=0\n"
     "    line to ( 10., 10.)\n"
     "    POINT VALUE(temp)=50\n"
     "    VALUE(temp)=100\n"
     "    line to ( 0., 10.)\n"
     "    NATURAL(temp)=0 { insulated }\n"
     "    line to ( 0., 0.)\n"
     "PLOTS\n"
     "  contour(temp)\n"
     "  elevation(temp) from (0,5) to (10,5)\n"
     "END\n"},
};

class Examples : public testing::TestWithParam<Example> {};

TEST_P(Examples, GiveTheirScripts) {
  Conversion c = convert(drawing(GetParam().drawing));
  EXPECT_EQ(c.result, 0) << c.dxf_error();
  EXPECT_TRUE(c.messages.empty());
  EXPECT_EQ(c.script, GetParam().script);
}

INSTANTIATE_TEST_SUITE_P(Drawings, Examples, testing::ValuesIn(kExamples));

}  // namespace
