// Scripts written from DXF drawings: texts attached, segments chained, regions and sections.
#include <gtest/gtest.h>

#include "engine/domain/dxf_conversion.h"

namespace {

// Converts drawings and compares the scripts they give. The rows of the case table are run by the
// Writer test, which converts without a dialog and expects the whole script, character for
// character. The tests after it turn the dialog on, or change a few bytes of a drawing before
// converting it, and look only for the lines that the change affects.
struct WriterCase {
  const char* drawing;
  const char* shows;
  const char* script;
};

// Names the row by its drawing and its point; the expected script is left to the comparison's own
// output.
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.drawing << ": " << c.shows; }

const WriterCase kWriterCases[] = {
    {"square_a.dxf", "four lines on layer A: one region, back to the start, no layer-0 region",
     "SELECT MERGEDIST=0.0001\n"
     "BOUNDARIES\n"
     "  REGION 1 'A'\n"
     "    start( 0., 0.)\n"
     "    line to ( 1., 0.)\n"
     "    line to ( 1., 1.)\n"
     "    line to ( 0., 1.)\n"
     "    line to ( 0., 0.)\n"
     "END\n"},
    {"lwpolyline_closed.dxf", "a closed polyline ends with \"to close\"",
     "SELECT MERGEDIST=0.0002\n"
     "BOUNDARIES\n"
     "  REGION 1 'P'\n"
     "    start( 0., 0.)\n"
     "    line to ( 2., 0.)\n"
     "    line to ( 2., 1.)\n"
     "    line to ( 0., 1.)\n"
     "    line to close\n"
     "END\n"},
    {"head_to_head.dxf", "lines drawn head to head: the second reversed",
     "SELECT MERGEDIST=0.0002\n"
     "BOUNDARIES\n"
     "  REGION 1 'A'\n"
     "    start( 0., 0.)\n"
     "    line to ( 1., 0.)\n"
     "    line to ( 2., 0.)\n"
     "END\n"},
    {"circle.dxf", "a circle: start at angle 0, one arc of 360 degrees",
     "SELECT MERGEDIST=0.0001\n"
     "BOUNDARIES\n"
     "  REGION 1 '0'\n"
     "    start( 1.5, 2.)\n"
     "    arc(center= 1., 2.) angle= 360.\n"
     "END\n"},
    {"sections.dxf", "free texts: TITLE and EQUATIONS before SELECT, PLOTS and on after the regions",
     "TITLE 'Square'\n"
     "EQUATIONS\n"
     "  div(grad(u))=0\n"
     "SELECT MERGEDIST=0.0004\n"
     "BOUNDARIES\n"
     "  REGION 1 '0'\n"
     "    start( 0., 0.)\n"
     "    line to ( 4., 0.)\n"
     "    line to ( 4., 4.)\n"
     "    line to ( 0., 4.)\n"
     "    line to close\n"
     "PLOTS\n"
     "  contour(u)\n"
     "END\n"},
    {"no_split.dxf", "without a split word every free text comes first",
     "TITLE 'Line'\n"
     "  contour(u)\n"
     "SELECT MERGEDIST=0.0004\n"
     "BOUNDARIES\n"
     "  REGION 1 'A'\n"
     "    start( 0., 0.)\n"
     "    line to ( 4., 0.)\n"
     "END\n"},
    {"value_reach.dxf", "VALUE texts 0.5 and 49.5 heights away attached, 100 heights never and not written",
     "SELECT MERGEDIST=0.01\n"
     "BOUNDARIES\n"
     "  REGION 1 'A'\n"
     "    start( 0., 0.)\n"
     "    VALUE(u)=2\n"
     "    VALUE(u)=1\n"
     "    line to ( 100., 0.)\n"
     "END\n"},
    {"minimal_line.dxf", "no LAYER table: the line on layer 0 is still a region",
     "SELECT MERGEDIST=0.0001\n"
     "BOUNDARIES\n"
     "  REGION 1 '0'\n"
     "    start( 0., 0.)\n"
     "    line to ( 1., 0.)\n"
     "END\n"},
    {"layers_fewer.dxf", "fewer layers listed than declared: no region without a name",
     "SELECT MERGEDIST=0.0001\n"
     "BOUNDARIES\n"
     "  REGION 1 'A'\n"
     "    start( 0., 0.)\n"
     "    line to ( 1., 0.)\n"
     "END\n"},
    {"empty_layer.dxf", "a layer without segments gets no (empty) region",
     "SELECT MERGEDIST=0.0001\n"
     "BOUNDARIES\n"
     "  REGION 1 'A'\n"
     "    start( 0., 0.)\n"
     "    line to ( 1., 0.)\n"
     "END\n"},
    {"digits.dxf", "numbers in 8 characters, trailing zeros stripped, exponents where fixed does not fit",
     "SELECT MERGEDIST=150000\n"
     "BOUNDARIES\n"
     "  REGION 1 'A'\n"
     "    start( 0.333333, 0.666667)\n"
     "    line to ( 12345.68, 1.e-7)\n"
     "    line to ( 1.5e+9, 100.)\n"
     "END\n"},
    {"bulge_major.dxf", "a bulge beyond half a turn keeps its sweep; a small one goes to its end",
     "SELECT MERGEDIST=0.0003\n"
     "BOUNDARIES\n"
     "  REGION 1 'A'\n"
     "    start( 0., 0.)\n"
     "    arc(center= 1., 0.75) angle=-253.7398\n"
     "    arc(center= 2.375,-0.5) to ( 2.,-1.)\n"
     "END\n"},
    {"no_reverse.dxf", "a segment that leads on is never turned round to join",
     "SELECT MERGEDIST=0.0002\n"
     "BOUNDARIES\n"
     "  REGION 1 'A'\n"
     "    start( 0., 0.)\n"
     "    line to ( 1., 0.)\n"
     "    start( 2., 0.)\n"
     "    line to ( 1., 0.)\n"
     "    line to ( 1., 1.)\n"
     "END\n"},
    {"nearest.dxf", "texts go to the nearest segment; a clockwise bulge arc is measured on itself",
     "SELECT MERGEDIST=0.0026\n"
     "BOUNDARIES\n"
     "  REGION 1 'A'\n"
     "    start( 0., 0.)\n"
     "    VALUE(u)=0\n"
     "    line to ( 10., 0.)\n"
     "    start( 0., 1.)\n"
     "    line to ( 10., 1.)\n"
     "  REGION 2 'B'\n"
     "    start( 20., 0.)\n"
     "    NATURAL(u)=1\n"
     "    arc(center= 21.,-0.75) to ( 22., 0.)\n"
     "    start( 16., 1.1)\n"
     "    line to ( 26., 1.1)\n"
     "END\n"},
    {"close_elsewhere.dxf", "a closing segment in a path that starts elsewhere goes to its own end",
     "SELECT MERGEDIST=0.0002\n"
     "BOUNDARIES\n"
     "  REGION 1 'A'\n"
     "    start(-1., 0.)\n"
     "    line to ( 0., 0.)\n"
     "    line to ( 1., 0.)\n"
     "    line to ( 1., 1.)\n"
     "    line to ( 0., 1.)\n"
     "    line to ( 0., 0.)\n"
     "END\n"},
    {"point_texts.dxf", "point texts: at the start before the step, every one at the end after it",
     "SELECT MERGEDIST=0.001\n"
     "BOUNDARIES\n"
     "  REGION 1 'A'\n"
     "    start( 0., 0.)\n"
     "    POINT LOAD(u)=3\n"
     "    line to ( 10., 0.)\n"
     "    POINT VALUE(v)=2\n"
     "    POINT VALUE(u)=1\n"
     "END\n"},
};

class Writer : public testing::TestWithParam<WriterCase> {};

// Neither expectation stops the test, so a failing row shows both the reading error and the
// difference in the script.
TEST_P(Writer, WritesTheScript) {
  Conversion c = convert(drawing(GetParam().drawing));
  EXPECT_EQ(c.result, 0) << c.dxf_error();
  EXPECT_EQ(c.script, GetParam().script);
  EXPECT_TRUE(c.questions.empty());  // the no-dialog flag asks nothing
}

INSTANTIATE_TEST_SUITE_P(Drawings, Writer, testing::ValuesIn(kWriterCases));

TEST(WriterQuestion, AsksForTheMergeDistance) {
  std::string square = drawing("square_a.dxf");
  // The second argument, false, lets the conversion ask its question, and the third is the answer
  // the frontend gives.
  Conversion answered = convert(square, false, 0.25);
  // An ASSERT, because the next line reads the first question.
  ASSERT_EQ(answered.questions.size(), 1u);
  const auto& q = answered.questions[0];
  EXPECT_EQ(q.caption, "Morvane DXF Import");
  EXPECT_EQ(q.label, "Enter a minimum separation for merging points:");
  // The square has size 1, so the value offered is the default 1e-4; the limits lie a factor of
  // 100 below and above it.
  EXPECT_DOUBLE_EQ(q.initial, 1e-4);
  EXPECT_DOUBLE_EQ(q.lowest, 1e-6);
  EXPECT_DOUBLE_EQ(q.highest, 0.01);
  EXPECT_EQ(q.decimals, 4);
  // The answer goes into the script as given, even though 0.25 is above the highest value offered.
  EXPECT_NE(answered.script.find("SELECT MERGEDIST=0.25\n"), std::string::npos);

  // With no answer supplied the question counts as cancelled. It is still asked once, and the
  // script is the one that a conversion without a dialog writes.
  Conversion cancelled = convert(square, false);
  EXPECT_EQ(cancelled.questions.size(), 1u);
  EXPECT_EQ(cancelled.script, convert(square).script);  // 1e-4 of the size stays
}

// The merge distance answered decides which ends meet.
TEST(WriterQuestion, AnswerChainsWiderGaps) {
  // The first line runs from (0,0) to (1,0) and the second from (2,0) to (1,0), so they meet at
  // their ends. Group 11 is the x of a line's end, and the last one in the file belongs to the
  // second line.
  std::string gap = drawing("head_to_head.dxf");
  // Move the second line's end 0.01 off the first one's.
  gap.replace(gap.rfind(" 11\n1\n"), 6, " 11\n1.01\n");
  // The drawing is 2 wide, so the default distance is 0.0002. The gap of 0.01 is wider, and the
  // second line starts a path of its own.
  EXPECT_NE(convert(gap).script.find("    start( 2., 0.)\n"), std::string::npos);
  Conversion wide = convert(gap, false, 0.02);
  // 0.02 covers the gap: the second line joins the first and needs no start.
  EXPECT_EQ(wide.script.find("    start( 2., 0.)\n"), std::string::npos);
  // To join, the second line is turned round, so the path ends at the point where that line was
  // drawn from.
  EXPECT_NE(wide.script.find("    line to ( 2., 0.)\n"), std::string::npos);
}

// An ellipse of axis ratio 1 is a circle: its pieces carry no tilt as a sweep.
TEST(WriterEllipse, RoundEllipseGivesArcsToTheirEnds) {
  Conversion c = convert(drawing("round_ellipse.dxf"));
  EXPECT_EQ(c.result, 0);
  size_t arcs = 0;
  // The search resumes one character past each match, so every arc is counted once; a full ellipse
  // is read as four quarters.
  for (size_t at = 0; (at = c.script.find("    arc(center= 0., 0.) to (", at)) != std::string::npos; ++at) ++arcs;
  EXPECT_EQ(arcs, 4u);
  // A segment's angle is the sweep of a circular arc but the tilt of an ellipse piece. If the tilt
  // stayed in place when the ellipse is treated as a circle, it would be written here as a sweep.
  EXPECT_EQ(c.script.find("angle="), std::string::npos);
  // Turning a circle about its centre changes nothing, so no rotation is written either.
  EXPECT_EQ(c.script.find("rotate="), std::string::npos);
}

// A tilted ellipse piece names its tilt.
TEST(WriterEllipse, TiltedEllipseNamesItsRotation) {
  // The same drawing with its axis ratio, group 40, changed from 1 to 0.5. The 6 in the
  // replacement is the length of the text searched for, and the two have to change together.
  std::string tilted = drawing("round_ellipse.dxf");
  tilted.replace(tilted.find(" 40\n1\n"), 6, " 40\n0.5\n");
  Conversion c = convert(tilted);
  // The 90 degrees were in the round drawing too, but they show only once the two axes differ. The
  // arc still goes to its end point, with the tilt named beside the centre.
  EXPECT_NE(c.script.find("    arc(center= 0., 0. rotate= 90.) to ("), std::string::npos) << c.script;
}

}  // namespace
