// Reading DXF drawings into the layer list, the text table and the segment table.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "engine/domain/dxf_conversion.h"

namespace {

// Reads small drawings and compares the tables they leave in a dxf with values worked out by hand.
// Each row of the case table pairs a drawing with a check. The Reader test reads the drawing into
// a fresh dxf while a RecordingFrontend gathers the messages, then hands both to the check.
// Segments, layers and texts are counted from 1, so a link of 0 means no neighbour. The last test
// measures distances from points to segments that were read the same way.
void expect_point(const dpoint3& p, double x, double y, double tol = 1e-12) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

// Segment i's links as "predecessor>i>successor".
std::string links(dxf& d, int i) {
  return std::to_string(d.segment(i).predecessor) + ">" + std::to_string(i) + ">" +
         std::to_string(d.segment(i).successor);
}

// One drawing and the assertions on what was read from it. A failed ASSERT inside check returns
// from that lambda only, which is enough to keep the rest of it from indexing entries that are not
// there.
struct ReaderCase {
  const char* drawing;
  const char* shows;
  std::function<void(dxf&, const RecordingFrontend&)> check;
};

// GoogleTest finds this by argument-dependent lookup and names a failing row with it; without it
// the row would be printed as raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.drawing << ": " << c.shows; }

const ReaderCase kReaderCases[] = {
    {"minimal_line.dxf", "one line on layer 0, size 1, merge distance 1e-4, layer 0 without a LAYER table",
     [](dxf& d, const RecordingFrontend&) {
       ASSERT_EQ(d.segment_count, 1);
       linerec& s = d.segment(1);
       EXPECT_EQ(s.type, 0);
       // A segment's layer number is one less than the layer's place in the list: number 0 here is
       // layers[1], and in the mismatch case below number 1 is layers[2].
       EXPECT_EQ(s.layer, 0);
       expect_point(s.start, 0, 0);
       expect_point(s.end, 1, 0);
       EXPECT_EQ(d.layer0_count, 1);
       EXPECT_EQ(d.layer_count, 1);
       ASSERT_EQ(d.layers.length(), 1);
       EXPECT_STREQ(d.layers[1].c_str(), "0");
       EXPECT_EQ(d.size, 1);
       // The default merge distance is 1e-4 of the drawing's size, here 1e-4 * 1.
       EXPECT_DOUBLE_EQ(d.merge, 1e-4);
       EXPECT_EQ(d.error, 0);
     }},
    {"texts.dxf", "flags, order by height with ties in reading order, MTEXT lines",
     [](dxf& d, const RecordingFrontend&) {
       ASSERT_EQ(d.text_count, 6);
       const char* order[] = {"top", "VALUE(U)=0", "VALUE", "point a", "A", "BC"};
       for (int i = 1; i <= 6; ++i) EXPECT_STREQ(d.text(i).text.c_str(), order[i - 1]) << i;
       EXPECT_EQ(d.text(2).condition, 1);  // VALUE(U)=0
       EXPECT_EQ(d.text(3).condition, 0);  // VALUE alone: its last character is not part of the word
       EXPECT_EQ(d.text(4).point, 1);      // point a
       EXPECT_EQ(d.text(4).condition, 0);
       EXPECT_EQ(d.text(1).condition + d.text(1).point, 0);
       EXPECT_EQ(d.text(5).position.y, 1);
       // The second MTEXT line is set a millionth of the drawing's height below the first: 1 -
       // 0.00001 = 0.99999.
       EXPECT_DOUBLE_EQ(d.text(6).position.y, 1 - 1e-6 * 10);  // the drawing is 10 high
       EXPECT_EQ(d.text(6).height, 0.5);
     }},
    {"lwpolyline_closed.dxf", "four segments chained 1-2-3-4, the fourth closing",
     [](dxf& d, const RecordingFrontend&) {
       ASSERT_EQ(d.segment_count, 4);
       // The chain stays open at both ends even though the polyline is closed. Closure is told by
       // the closing flag of the last segment, so following successors ends at 0 and does not run
       // in a circle.
       EXPECT_EQ(links(d, 1), "0>1>2");
       EXPECT_EQ(links(d, 2), "1>2>3");
       EXPECT_EQ(links(d, 3), "2>3>4");
       EXPECT_EQ(links(d, 4), "3>4>0");
       for (int i = 1; i <= 4; ++i) {
         EXPECT_EQ(d.segment(i).closing, i == 4) << i;
         EXPECT_EQ(d.segment(i).layer, 1) << i;
       }
       // The closing segment has no vertex of its own to end on; it runs from the last vertex back
       // to the first.
       expect_point(d.segment(4).start, 0, 1);
       expect_point(d.segment(4).end, 0, 0);
     }},
    {"polyline_bulge.dxf", "bulge 1: a half circle about the midpoint that keeps its sweep",
     [](dxf& d, const RecordingFrontend&) {
       ASSERT_EQ(d.segment_count, 1);
       linerec& s = d.segment(1);
       EXPECT_EQ(s.type, 1);
       expect_point(s.centre, 1, 0);
       EXPECT_DOUBLE_EQ(s.radius, 1);
       // A bulge is the tangent of a quarter of the sweep, so 1 gives 4 * atan(1) = 180 degrees.
       // The chord from (0,0) to (2,0) is then a diameter.
       EXPECT_DOUBLE_EQ(s.angle, 180);
       expect_point(s.end, 2, 0);
     }},
    {"polyline_markers.dxf", "VERTEX records with handles and subclass markers; a clockwise half turn",
     [](dxf& d, const RecordingFrontend&) {
       ASSERT_EQ(d.segment_count, 3);
       EXPECT_EQ(links(d, 2), "1>2>3");
       linerec& s = d.segment(2);
       EXPECT_EQ(s.type, 1);
       expect_point(s.centre, 2, 1);
       // The sign of the sweep holds the direction: negative is clockwise.
       EXPECT_DOUBLE_EQ(s.angle, -180);
       EXPECT_EQ(d.segment(3).closing, 1);
       expect_point(d.segment(3).end, 0, 0);
     }},
    {"circle.dxf", "a CIRCLE: one arc of 360 degrees; its box sizes the drawing",
     [](dxf& d, const RecordingFrontend&) {
       ASSERT_EQ(d.segment_count, 1);
       linerec& s = d.segment(1);
       EXPECT_EQ(s.type, 1);
       // Start and end coincide on a full circle, so only the sweep tells it from an arc of no
       // length.
       EXPECT_EQ(s.angle, 360);
       expect_point(s.start, 1.5, 2);
       expect_point(s.end, 1.5, 2);
       // The end points alone would give an extent of 0; the box of radius 0.5 about (1,2) gives
       // 1.
       EXPECT_DOUBLE_EQ(d.size, 1);
       EXPECT_DOUBLE_EQ(d.merge, 1e-4);
     }},
    {"ellipses.dxf", "a full ELLIPSE in four chained quarters; a missing end is a full turn; an end below the start "
                     "lies a turn on",
     [](dxf& d, const RecordingFrontend&) {
       // Four quarters for each of the two full ellipses and two for the half one: 4 + 4 + 2.
       ASSERT_EQ(d.segment_count, 10);
       for (int i = 1; i <= 4; ++i) {
         EXPECT_EQ(d.segment(i).type, 2) << i;
         // All pieces of one ellipse hold the index of its first piece, 1 for this one and 5 for
         // the next.
         EXPECT_EQ(d.segment(i).first_piece, 1) << i;
         EXPECT_EQ(d.segment(i).ratio, 0.5) << i;
       }
       EXPECT_EQ(links(d, 1), "0>1>2");
       EXPECT_EQ(links(d, 4), "3>4>0");
       expect_point(d.segment(1).start, 2, 0);
       expect_point(d.segment(1).end, 0, 1);
       expect_point(d.segment(2).end, -2, 0);
       expect_point(d.segment(3).end, 0, -1);
       expect_point(d.segment(4).end, 2, 0);
       for (int i = 5; i <= 8; ++i) EXPECT_EQ(d.segment(i).first_piece, 5) << i;
       expect_point(d.segment(8).end, 12, 0);
       EXPECT_EQ(links(d, 10), "9>10>0");
       // The piece starts at 270 degrees, at the bottom of the ellipse about (20,0). Its end at 90
       // degrees is below that and becomes 450, so the sweep is 180 degrees and passes through
       // (22,0).
       expect_point(d.segment(9).start, 20, -1);
       expect_point(d.segment(9).end, 22, 0);
       expect_point(d.segment(10).end, 20, 1);
       EXPECT_DOUBLE_EQ(d.width, 24);  // the ellipses' boxes: x from -2 to 22
     }},
    {"layers_mismatch.dxf", "2 layers declared, 3 listed: the warning, two names kept, the third read from its entity",
     [](dxf& d, const RecordingFrontend& fe) {
       ASSERT_EQ(fe.messages.size(), 1u);
       EXPECT_EQ(fe.messages[0].kind, "warning");
       EXPECT_EQ(fe.messages[0].text, "Layer Count Mismatch! Layers Ignored.");
       EXPECT_EQ(d.layer_count, 3);
       ASSERT_EQ(d.layers.length(), 3);
       EXPECT_STREQ(d.layers[2].c_str(), "A");
       EXPECT_STREQ(d.layers[3].c_str(), "B");
       ASSERT_EQ(d.segment_count, 2);  // the entities are still read
       EXPECT_EQ(d.segment(1).layer, 1);
       EXPECT_EQ(d.segment(2).layer, 2);
       // The mismatch is only a warning and leaves the drawing's error at 0.
       EXPECT_EQ(d.error, 0);
     }},
    {"layers_sub.dxf", "a layer 0_x is not listed and counts as layer 0",
     [](dxf& d, const RecordingFrontend& fe) {
       EXPECT_TRUE(fe.messages.empty());
       EXPECT_EQ(d.layer_count, 2);
       ASSERT_EQ(d.layers.length(), 2);
       EXPECT_STREQ(d.layers[1].c_str(), "0");
       EXPECT_STREQ(d.layers[2].c_str(), "A");
       EXPECT_EQ(d.segment(1).layer, 0);
       EXPECT_EQ(d.segment(2).layer, 1);
       EXPECT_EQ(d.layer0_count, 1);
     }},
    {"skipped.dxf", "SPLINE, HATCH and INSERT passed over, the LINE after them read",
     [](dxf& d, const RecordingFrontend&) {
       ASSERT_EQ(d.segment_count, 1);
       expect_point(d.segment(1).start, 3, 4);
       expect_point(d.segment(1).end, 5, 6);
       // The extent of the LINE alone, from (3,4) to (5,6): what is passed over adds nothing to
       // the size.
       EXPECT_EQ(d.size, 2);
       EXPECT_EQ(d.error, 0);
     }},
};

class Reader : public testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, ReadsTheTables) {
  // The frontend is not passed to the reader, yet it receives the reader's messages, so it has to
  // exist before the drawing is read.
  RecordingFrontend fe;
  dxf d;
  ASSERT_TRUE(read_drawing(d, drawing(GetParam().drawing))) << GetParam().drawing;
  GetParam().check(d, fe);
}

INSTANTIATE_TEST_SUITE_P(Drawings, Reader, testing::ValuesIn(kReaderCases));

// The distance of a text from a segment is measured on the arc as drawn.
TEST(ReaderDistance, ArcsAreMeasuredOnTheirOwnSweep) {
  RecordingFrontend fe;
  dxf d;
  ASSERT_TRUE(read_drawing(d, drawing("nearest.dxf")));
  ASSERT_EQ(d.segment_count, 4);
  // Segment 3 is a clockwise bulge arc about (21,-0.75), radius 1.25, over the top at (21,0.5).
  EXPECT_NEAR(rddxf::how_far(d, {21, 0.6, 0}, 3), 0.1, 1e-12);
  // This point is exactly 1.25 from the centre, so measuring on the full circle would give 0. It
  // lies off the drawn sweep, and the distance is taken to the end at (22,0) instead.
  EXPECT_NEAR(rddxf::how_far(d, {21, -2, 0}, 3), std::hypot(1, 2), 1e-12);  // beyond its ends
  // A full circle is measured all round.
  dxf c;
  ASSERT_TRUE(read_drawing(c, drawing("circle.dxf")));
  EXPECT_NEAR(rddxf::how_far(c, {0.25, 2, 0}, 1), 0.25, 1e-12);
  // An ellipse piece: the distance along the ray from its centre.
  dxf e;
  ASSERT_TRUE(read_drawing(e, drawing("ellipses.dxf")));
  // The ray through (1,1) meets the ellipse of semi-axes 2 and 1 at 2/sqrt(2.5) = 1.265 from the
  // centre, and the point is 1.414 from it, which leaves about 0.149.
  EXPECT_NEAR(rddxf::how_far(e, {1, 1, 0}, 1), std::sqrt(2.0) - 2 / std::sqrt(2.5), 1e-12);
  EXPECT_NEAR(rddxf::how_far(e, {1, 0, 0}, 1), 1, 1e-12);  // on the ray through its start: its end point
}

}  // namespace
