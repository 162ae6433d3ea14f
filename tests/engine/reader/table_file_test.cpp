// TABLE data files: axes, DATA blocks, numbers and the file's errors at its own
// line and column.
#include <memory>
#include <vector>

#include "baselib/numerics/dlintab.h"
#include "engine/reader/parse_table.h"
#include "engine/record/table.h"
#include "section_fixture.h"

namespace {

class TableFileTest : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    // The names the axes of the files below refer to.
    read("VARIABLES u\nDEFINITIONS\n  p1 = 2\n  f(a) = a\nEND");
  }

  Tablevec& list() { return rec->formulas->param_table.tables; }

  // Reads the text as the TABLE file "k.tbl" into a new record with `targets`
  // records; axis codes set beforehand stand for names the script gives.
  rt_exception read_file(const std::string& text, int targets = 1, std::vector<int16_t> codes = {}) {
    std::string path = dir.write("k.tbl", text);
    reader = std::make_unique<parse_table>(rec.get(), &list(), textlocator{});
    reader->table_name.assign("k.tbl");
    for (int k = 0; k < targets; ++k) reader->targets.push(static_cast<uint16_t>(list().push(bstring("k.tbl")).index));
    for (size_t a = 0; a < codes.size(); ++a) reader->codes[a] = codes[a];
    EXPECT_TRUE(reader->open(path.c_str()));
    return raised([&] { reader->read(); });
  }
  table& first() { return list()[reader->targets[1]]; }

  // The values of a linear table in reading order (the first axis fastest).
  static std::vector<double> values(const table& t) {
    std::vector<double> out;
    const dlintab& d = *t.linear;
    if (t.dimension == 1)
      for (int i = 1; i <= d.F1.length(); ++i) out.push_back(d.F1[i]);
    if (t.dimension == 2)
      for (int j = 1; j <= d.F2.length(); ++j)
        for (int i = 1; i <= d.F2[j].length(); ++i) out.push_back(d.F2[j][i]);
    return out;
  }

  std::unique_ptr<parse_table> reader;
};

TEST_F(TableFileTest, TheTablesMatchTheGrammarOfTableFiles) {
  parse_table r(rec.get(), &list(), textlocator{});
  EXPECT_STREQ(r.name, "table");
  EXPECT_EQ(r.nstates, 11);
  EXPECT_EQ(r.nproductions, 14);
  EXPECT_EQ(r.nnonterminals, 6);
  EXPECT_EQ(r.nsets, 2);
  EXPECT_EQ(r.nactions, 7);
  EXPECT_EQ(r.last_terminal, 8);
  EXPECT_EQ(r.last_symbol, 14);
}

TEST_F(TableFileTest, AxesAndDataAreReadFirstAxisFastest) {
  struct row {
    const char* file;
    int dimension;
    std::vector<int16_t> codes;
    std::vector<double> x;
    std::vector<double> data;
  };
  // X is coordinate 1, U variable 1 (code 5), P1 parameter 1 (code 101).
  const row rows[] = {
      {"x 3 0 1 2\nDATA 5 6 7", 1, {1, 0, 0}, {0, 1, 2}, {5, 6, 7}},
      {"x 2 0 1 y 3 0 1 2 data 1 2 3 4 5 6", 2, {1, 2, 0}, {0, 1}, {1, 2, 3, 4, 5, 6}},
      {"'u' 2 1.5 2.5e1 Data -5 - -5", 1, {5, 0, 0}, {1.5, 25}, {-5, 5}},
      {"P1 3 -1 0 +1 DATA + -5 {comment} 7 /* more */ ! to the end\n 8", 1, {101, 0, 0}, {-1, 0, 1}, {-5, 7, 8}},
  };
  for (const row& r : rows) {
    rt_exception e = read_file(r.file);
    ASSERT_EQ(e.kind, 0) << r.file << ": " << (e.text() ? e.text() : "");
    table& t = first();
    EXPECT_EQ(t.dimension, r.dimension) << r.file;
    EXPECT_EQ(std::vector<int16_t>(t.codes, t.codes + 3), r.codes) << r.file;
    EXPECT_STREQ(t.name.c_str(), "k.tbl");
    EXPECT_EQ(t.owner, rec.get());
    std::vector<double> x(t.linear->X.buf + 1, t.linear->X.buf + 1 + t.linear->X.length());
    EXPECT_EQ(x, r.x) << r.file;
    EXPECT_EQ(values(t), r.data) << r.file;
  }
}

TEST_F(TableFileTest, TheTimeNameDefinesTimeAndScriptCodesWin) {
  ASSERT_EQ(read_file("t 2 0 1 DATA 1 2").kind, 0);
  EXPECT_EQ(first().codes[0], 4);
  EXPECT_EQ(rec->timedep, 1);
  ASSERT_NE(entry("T"), nullptr);
  EXPECT_EQ(entry("T")->kind, Coordinate);
  // A name the script gave the axis stands whatever the file calls it...
  ASSERT_EQ(read_file("q 2 0 1 DATA 1 2", 1, {5}).kind, 0);
  EXPECT_EQ(first().codes[0], 5);
  // ...unless the file's name is of a kind no axis can depend on.
  EXPECT_STREQ(read_file("f 2 0 1 DATA 1 2", 1, {5}).text(), "Unknown Dependency");
}

TEST_F(TableFileTest, ErrorsStandAtTheFilesLineAndColumn) {
  struct row {
    const char* file;
    const char* text;
    int line, column;
    int targets = 1;
  };
  const char* more = "\nPlease EXIT Morvane to repair the file.";
  const std::string two_by_two = std::string("Too many data points [3][1] of [2][2]") + more;
  const std::string one_axis = std::string("Too many data points [3] of [2]") + more;
  const row rows[] = {
      {"x 1 0\nDATA 1", "Table <k.tbl> Has NO DATA\nPlease EXIT Morvane and repair it.", 1, 4},
      {"x 3\n0 1 1\nDATA", "Duplicate Coordinate Entry\nMorvane cannot interpolate in a zero-width interval.", 2, 6},
      {"x 3\n0 2 1\nDATA", "Table coordinates must be monotonic increasing.", 2, 6},
      {"x 3 0 1\nDATA 1 2 3", "Wrong Number of Coordinate Points\nPlease EXIT Morvane to repair the file.", 2, 5},
      {"x 2 0 1 y 3 0 1\nDATA", "Wrong Number of Coordinate Points\nPlease EXIT Morvane to repair the file.", 2, 5},
      {"x 2 0 1 2 DATA", "Too Many Coordinate Points", 1, 10},
      {"q 2 0 1 DATA", "UNDEFINED NAME", 1, 4},
      {"f 2 0 1 DATA", "Unknown Dependency", 1, 4},
      {"x 2 0 12345678901234567890 DATA", "Integer Overflow (>9 digits)", 1, 27},
      {"x 2 0, 1 DATA", "Illegal Character", 1, 7},
      {"x 2 0 1\nDATA 1 2 3", one_axis.c_str(), 2, 11},
      {"x 2 0 1 y 2 0 1\nDATA 1 2 3 4\n5", two_by_two.c_str(), 3, 2},
      {"x 1.5 0 1 DATA", "Illegal Symbol", 1, 6},
      {"DATA 1 2", "Illegal Symbol", 1, 5},
      // Mended faults: room for three axes and one target per DATA block, no
      // counts beyond the file, the tokenizer's faults reported.
      {"x 2 0 1 y 2 0 1 u 2 0 1 p1 2 0 1 DATA", "Too Many Table Axes (3 at most)", 1, 29},
      {"x 2 0 1 DATA 1 2\nDATA 3 4", "Too Many DATA Blocks (1 expected)", 2, 5},
      {"x 2 0 1 DATA 1 2 DATA 3 4 DATA 5", "Too Many DATA Blocks (2 expected)", 1, 31, 2},
      {"x 4294967298 0 1 DATA", "Table Too Large", 1, 13},
      {"x 100000 0 1 DATA", "Table Too Large", 1, 9},
      {"x 2 0 1 DATA 1 {2\n 3", "Un-terminated Comment", 2, 3},
      {"x 2 0 1 DATA 1 'two", "Un-terminated String", 1, 21},
      {"x 2 0 1 DATA 1 \x01", "Illegal Character", 1, 17},
  };
  for (const row& r : rows) {
    rt_exception e = read_file(r.file, r.targets);
    EXPECT_EQ(e.kind, 100) << r.file;
    EXPECT_STREQ(e.text() ? e.text() : "", r.text) << r.file;
    ASSERT_NE(e.location(), nullptr) << r.file;
    EXPECT_EQ(e.location()->line, r.line) << r.file;
    EXPECT_EQ(e.location()->column, r.column) << r.file;
  }
  // Three axes: the too-many message names k, j and i.
  EXPECT_STREQ(read_file("x 2 0 1 y 2 0 1 u 2 0 1 DATA 1 2 3 4 5 6 7 8 9").text(),
               (std::string("Too many data points [3][1][1] of [2][2][2]") + more).c_str());
  // A grid of more points than the file has bytes fails at the header that makes it so.
  std::string axes = "x 20";
  for (int i = 0; i < 20; ++i) axes += " " + std::to_string(i);
  const std::string grid = axes + " y 20";
  rt_exception e = read_file(grid + " 0 1 DATA");
  EXPECT_STREQ(e.text(), "Table Too Large");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->column, static_cast<int>(grid.size()) + 1);
}

// Mended fault: a DATA block cut short (a killed run, a full disk) was read with the
// missing values taken as 0.
TEST_F(TableFileTest, ADataBlockWithTooFewValuesIsAnErrorWhereItEnds) {
  struct row {
    const char* file;
    const char* text;
    int line, column;
    int targets = 1;
  };
  const row rows[] = {
      // A cut file: where the tokenizer met its end.
      {"x 2 0 1 DATA 1", "Too few data points: 1 of 2 in DATA block 1", 1, 16},
      {"x 2 0 1 DATA", "Too few data points: 0 of 2 in DATA block 1", 1, 14},
      {"x 2 0 1 y 2 0 1\nDATA 1 2 3\n", "Too few data points: 3 of 4 in DATA block 1", 2, 12},
      {"x 2 0 1 y 2 0 1 u 2 0 1 DATA 1 2 3 4 5 6 7", "Too few data points: 7 of 8 in DATA block 1", 1, 44},
      {"x 2 0 1 DATA 1 2 DATA 3", "Too few data points: 1 of 2 in DATA block 2", 1, 25, 2},
      // A block cut short by the next: after its DATA.
      {"x 2 0 1 DATA 1 DATA 2 3", "Too few data points: 1 of 2 in DATA block 1", 1, 20, 2},
  };
  for (const row& r : rows) {
    rt_exception e = read_file(r.file, r.targets);
    EXPECT_EQ(e.kind, 100) << r.file;
    EXPECT_STREQ(e.text() ? e.text() : "", r.text) << r.file;
    ASSERT_NE(e.location(), nullptr) << r.file;
    EXPECT_EQ(e.location()->line, r.line) << r.file;
    EXPECT_EQ(e.location()->column, r.column) << r.file;
  }
  // Whole blocks still read.
  EXPECT_EQ(read_file("x 2 0 1 DATA 1 2 DATA 3 4", 2).kind, 0);
}

// Every prefix of a valid file is a table or a script error, never worse.
TEST_F(TableFileTest, EveryCutOfAValidFileIsATableOrAnError) {
  const std::string file = "'x' 3 0 0.5 1 y 2 -1 1 { axes }\nDATA 1 2 3\n4 -5 +6 ! last row\n";
  for (size_t n = 0; n <= file.size(); ++n) {
    rt_exception e = read_file(file.substr(0, n));
    EXPECT_TRUE(e.kind == 0 || e.kind == 100) << n << ": " << e.kind;
  }
}

}  // namespace
