// FORMAT lines and their column header line, and the header block of text exports,
// checked character by character.
#include <gtest/gtest.h>

#include <string>

#include "baselib/containers/dvector.h"
#include "baselib/runtime/program.h"
#include "engine/plot/exporter.h"
#include "engine/record/plotrec.h"
#include "support/capture_file.h"
#include "support/capture_log.h"
#include "support/raised.h"

namespace {

// Values 1-based, as the writers take them.
struct values_of {
  // Filled by push in list order, so the first number given is the one that #1 writes.
  dvector v;
  values_of(std::initializer_list<double> list) {
    for (double x : list) v.push(x);
  }
};

// Old names are cleared first, so one plotrec can serve several cases in a test. The same record
// is returned, not a copy.
plotrec& with_items(plotrec& r, std::initializer_list<const char*> names) {
  r.argnames.resize(0);
  for (const char* n : names) r.argnames.append(n);
  return r;
}

// One formatted line as text. plot feeds the codes #P and #Q, space feeds #X, #Y and #Z, and
// distance and time feed #D and #T.
std::string line(plotrec& r, const char* format, const values_of& values, const dpoint& plot = {},
                 const dpoint3& space = {}, double distance = 0, double time = 0, bool exterior = false) {
  return capture_file([&](FILE* f) {
    exporter::print_point(r, f, plot, space, distance, time, values.v, bstring(format), textlocator{}, exterior);
  });
}

// The column header for the same format. components is the number of values each item has; the
// default 0 is used where an item has one.
std::string columns(plotrec& r, const char* format, int components = 0) {
  return capture_file(
      [&](FILE* f) { exporter::print_prototype(r, f, bstring(format), textlocator{}, components); });
}

TEST(FormatLines, CodesWriteTheirValuesAndPoints) {
  plotrec r;
  with_items(r, {"x+2*y"});
  const dpoint3 at{0.5, 1, 0};
  // The name is written with a blank after it, and the format's own blanks are added to that, so
  // "#x #y" leaves two blanks between <X> and <Y>. #b writes a tab.
  EXPECT_EQ(columns(r, "#x #y#b#1"), "<X>  <Y> \t<x+2*y> \n");
  EXPECT_EQ(line(r, "#x #y#b#1", values_of({2.5}), dpoint{0.5, 1}, at), "   0.5000000000    1.0000000000\t  2.5\n");

  // Two names but three values are passed below: a repeated group in a point line runs over the
  // values, not the names.
  with_items(r, {"u", "v"});
  struct row {
    const char* format;
    std::string expected;
  };
  const row rows[] = {
      {"#1", "  1.5\n"},
      {"#R#I#E", "  1.5  2.5  3.5\n"},
      // A group left open repeats to the last value.
      {"#R[#I]", "[  1.5][  2.5][  3.5]\n"},
      {"#2#,#3#N#1", "  2.5,  3.5\n  1.5\n"},
      {"#P#Q", "   7.0000000000   8.0000000000\n"},
      {"#Z #D #T", "   9.0000000000    2.0000000000    3.0000000000\n"},
      // Another code writes the first value, then itself as text.
      {"#a", "  1.5a\n"},
      {"v=#1e", "v=  1.5e\n"},
  };
  for (const row& c : rows)
    EXPECT_EQ(line(r, c.format, values_of({1.5, 2.5, 3.5}), dpoint{7, 8}, dpoint3{0, 0, 9}, 2, 3), c.expected)
        << c.format;
  // A point outside the domain keeps its values, but the line is wrapped in braces and marked.
  EXPECT_EQ(line(r, "#1", values_of({-0.25}), {}, {}, 0, 0, true), "{ exterior:  -0.25 }\n");
}

TEST(FormatLines, IndicesOutsideTheValuesAreScriptErrors) {
  plotrec r;
  with_items(r, {"u", "v"});
  // The column comes first and the line second, as the checks at the end of the loop show.
  const textlocator where{nullptr, 12, 7};
  struct row {
    const char* format;
    bool header;
  };
  const row rows[] = {{"#3", true}, {"#3", false}, {"#I", false}, {"#0", false}, {"#0", true}};
  for (const row& c : rows) {
    SCOPED_TRACE(c.format);
    CaptureFile f;
    CaptureLog log;
    const rt_exception e = raised([&] {
      if (c.header) exporter::print_prototype(r, f.get(), bstring(c.format), where, 0);
      else exporter::print_point(r, f.get(), {}, {}, 0, 0, values_of({1, 2}).v, bstring(c.format), where, false);
    });
    // Stops here if nothing was raised, before the text and location are read.
    ASSERT_NE(e.kind, 0);
    EXPECT_STREQ(e.text(), "Illegal Argument Index");
    ASSERT_NE(e.location(), nullptr);
    EXPECT_EQ(e.location()->line, 7);
    EXPECT_EQ(e.location()->column, 12);
  }
}

TEST(FormatLines, ColumnLinesNameItemsPointsAndComponents) {
  plotrec r;
  with_items(r, {"u", "v"});
  EXPECT_EQ(columns(r, "#R#I#E"), "<u> <v> \n");
  // #, is no code, so the comma is copied. #n breaks the line and the header then adds its own
  // end, which leaves an empty line.
  EXPECT_EQ(columns(r, "#p#q#z#d#t#,#n"), "<X> <Y> <Z> <Dist> <Time> ,\n\n");
  EXPECT_EQ(columns(r, "#a"), "a\n");
  // Two components per item: values 1 and 2 are both of u.
  with_items(r, {"w"});
  // With 2 components a value number is mapped back to its item, so #2 is still w although only
  // one name exists.
  EXPECT_EQ(columns(r, "#x #y   #1 #2", 2), "<X>  <Y>    <w>  <w> \n");
}

TEST(FormatLines, HeaderBlockHoldsIdentityTitleAndColumns) {
  plotrec r;
  // The first caption follows "Title: " on the same line, and a later one gets a line of its own.
  r.captions.append("u");
  r.captions.append("second line");
  std::string text = capture_file([&](FILE* f) { exporter::print_header(r, f, 0); });
  EXPECT_EQ(text, std::string("{\n") + version_banner.c_str() + "\nTitle: u\nsecond line\n}\n");
  with_items(r, {"u"});
  // A given format adds the column line as the last line inside the braces.
  r.format_given = 1;
  r.format.assign("#x#b#1");
  text = capture_file([&](FILE* f) { exporter::print_header(r, f, 0); });
  EXPECT_EQ(text, std::string("{\n") + version_banner.c_str() + "\nTitle: u\nsecond line\n<X> \t<u> \n}\n");
  // Suppresses the whole block, braces included, even with captions and a format set.
  r.noheader = 1;
  EXPECT_EQ(capture_file([&](FILE* f) { exporter::print_header(r, f, 0); }), "");
}

TEST(FormatLines, PlainNumbersFiveToALine) {
  auto rows_of = [](int n) {
    return capture_file([n](FILE* f) {
      exporter::number_rows rows(f);
      for (int i = 1; i <= n; ++i) rows.put(i);
      // Ends a line that is only partly filled: needed after the sixth number, while after the
      // fifth the line is already closed and nothing may be added.
      rows.end();
    });
  };
  const std::string five = "   1.0000000000   2.0000000000   3.0000000000   4.0000000000   5.0000000000\n";
  // A fifth that is also the last ends its line once.
  EXPECT_EQ(rows_of(5), five);
  EXPECT_EQ(rows_of(6), five + "   6.0000000000\n");
  // With no numbers put, end() writes nothing, not even an empty line.
  EXPECT_EQ(rows_of(0), "");
}

}  // namespace
