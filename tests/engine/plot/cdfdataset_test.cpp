// The netCDF classic writer, byte for byte: empty header, name padding, attribute
// values, begins and sizes, and the record count rewritten in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/plot/cdfdataset.h"
#include "support/ncdump_values.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

// Builds the expected bytes of netCDF headers by hand, from big-endian 32-bit words and padded
// names, and compares them with the files a CDFdataset writes into a temporary folder. Dimensions,
// variables and attributes are declared first, because their sizes fix where the data begin. The
// header is written next, and values go in only after the switch to data mode. The tests read a
// file back after closing it, since output passes through a buffer whose size is given at
// creation.
std::string be32(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  return {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8), static_cast<char>(u)};
}
// The length word holds the unpadded size, and zero bytes then fill up to a multiple of four:
// "valid_range" takes 4 + 11 + 1 = 16 bytes. Text attribute values have the same layout, so they
// are built with this too.
std::string name(const std::string& s) {
  std::string out = be32(static_cast<int32_t>(s.size())) + s;
  while (out.size() % 4) out.push_back('\0');
  return out;
}
// An empty list is a zero tag and a zero count, 8 bytes. Three of them after the magic and the
// record count give 4 + 4 + 24 = 32.
const std::string kAbsent = be32(0) + be32(0);

// The folder is declared before the dataset and so destroyed after it.
class CdfBytes : public ::testing::Test {
 protected:
  std::string path() const { return folder.file("t.cdf"); }
  std::string bytes() const { return folder.read("t.cdf"); }
  TempFolder folder;
  CDFdataset cdf;
};

TEST_F(CdfBytes, AnEmptyDatasetWritesTheThirtyTwoByteHeader) {
  ASSERT_TRUE(cdf.create(path().c_str(), 4096));
  EXPECT_EQ(cdf.headersize, 32);
  ASSERT_TRUE(cdf.write_header(0));
  cdf.close();
  EXPECT_EQ(bytes(), std::string("CDF\1", 4) + be32(0) + kAbsent + kAbsent + kAbsent);
}

TEST_F(CdfBytes, NamesArePaddedToFourAndTheHeaderSizeIsExact) {
  ASSERT_TRUE(cdf.create(path().c_str(), 4096));
  EXPECT_EQ(cdf.add_dim("abcde", 3), 1);  // 4 + 5 + 3 padding
  EXPECT_EQ(cdf.add_dim("time", 0), 2);   // 4 + 4, no padding
  // Variable 0 means the dataset itself, so these two land in the global list.
  cdf.add_att_short(0, "s", 7);           // one value fills a 4-byte slot
  cdf.add_att_text(0, "title", "ab");
  // Ids count from 1 here but from 0 in the file: dimensions 2 and 1 of u are written as 1 and 0.
  int x = cdf.add_var("x", cdf_float, 1);
  int u = cdf.add_var("u", cdf_double, 2, 1);  // record variable over (time, abcde)
  cdf.add_att_double2(u, "valid_range", -1.5, 2.5);
  cdf.add_att_int2(x, "r", 1, 2);
  ASSERT_TRUE(cdf.write_header(0));
  cdf.close();

  std::string dims = be32(10) + be32(2) + name("abcde") + be32(3) + name("time") + be32(0);
  std::string globals = be32(12) + be32(2) + name("s") + be32(cdf_short) + be32(1) + std::string("\0\7\0\0", 4) +
                        name("title") + be32(cdf_char) + name("ab");
  std::string head_x = name("x") + be32(1) + be32(0) + be32(12) + be32(1) + name("r") + be32(cdf_int) + be32(2) +
                       be32(1) + be32(2) + be32(cdf_float);
  std::string head_u = name("u") + be32(2) + be32(1) + be32(0) + be32(12) + be32(1) + name("valid_range") +
                       be32(cdf_double) + be32(2) + std::string("\xbf\xf8\0\0\0\0\0\0\x40\x04\0\0\0\0\0\0", 16) +
                       be32(cdf_double);
  // The begins stored in the header depend on its own length, so that is summed first: 8 for magic
  // and record count, 8 for the variable list's tag and count, and 8 for each variable's size and
  // begin. Here it is 244, so x begins at 244 and u, after three floats, at 256.
  int header = static_cast<int>(8 + dims.size() + globals.size() + 8 + head_x.size() + 8 + head_u.size() + 8);
  std::string vars = be32(11) + be32(2) + head_x + be32(12) + be32(header) + head_u + be32(24) + be32(header + 12);
  std::string expected = std::string("CDF\1", 4) + be32(0) + dims + globals + vars;
  EXPECT_EQ(static_cast<int>(expected.size()), header);
  EXPECT_EQ(bytes(), expected);
}

TEST_F(CdfBytes, ARecordVariableOfTenDoublesTakesEightyBytesAfterTheFixedOnes) {
  ASSERT_TRUE(cdf.create(path().c_str(), 4096));
  int t = cdf.add_dim("time", 0);
  int n = cdf.add_dim("n", 10);
  int r = cdf.add_var("r", cdf_double, t, n);
  int f = cdf.add_var("f", cdf_short, n);
  ASSERT_TRUE(cdf.write_header(0));
  // Fixed variables come first whatever the order of declaration: f, added last, begins right
  // after the header, and r follows its 20 bytes.
  EXPECT_EQ(cdf.variables[f].begin, cdf.headersize);
  EXPECT_EQ(cdf.variables[f].vsize, 20);
  EXPECT_EQ(cdf.variables[r].vsize, 80);
  EXPECT_EQ(cdf.variables[r].begin, cdf.headersize + 20);
  EXPECT_TRUE(cdf.variables[r].isrecord);
  EXPECT_FALSE(cdf.variables[f].isrecord);
}

TEST_F(CdfBytes, TheDataModeRewriteChangesOnlyTheRecordCount) {
  ASSERT_TRUE(cdf.create(path().c_str(), 64));  // a small buffer: the data pass through it
  int t = cdf.add_dim("time", 0);
  int v = cdf.add_var("v", cdf_double, t);
  // Declared before the header is written, so that the final range can later replace it without
  // moving the data.
  cdf.add_att_double2(v, "valid_range", 0, 0);
  ASSERT_TRUE(cdf.write_header(0));
  cdf.set_data_mode();
  for (int k = 0; k < 7; ++k) cdf.putdouble(k);
  EXPECT_EQ(cdf.find_or_add_att(v, 1, 12, cdf_double, "valid_range"), nullptr);  // another count
  ASSERT_NE(cdf.add_att_double2(v, "valid_range", 0, 6), nullptr);
  int64_t end = cdf.stream.tell();
  ASSERT_TRUE(cdf.write_header(7));
  // The rewrite returns to the end of the data, so the next value is appended.
  EXPECT_EQ(cdf.stream.tell(), end);
  EXPECT_FALSE(cdf.write_header(8));  // the header was just written: no data mode
  cdf.set_data_mode();
  cdf.putdouble(7.5);
  cdf.close();

  std::string b = bytes();
  ASSERT_EQ(static_cast<int>(b.size()), cdf.headersize + 8 * 8);
  // Still 7 although eight doubles follow, as the call with 8 was refused.
  EXPECT_EQ(b.substr(4, 4), be32(7));
  EXPECT_EQ(b.substr(b.size() - 8), std::string("\x40\x1e\0\0\0\0\0\0", 8));
  EXPECT_NE(b.find(std::string("\x40\x18\0\0\0\0\0\0", 8)), std::string::npos);  // the range's new top, 6
}

// 16-bit vectors, signed and unsigned, as short variables an outside reader reads back:
// netCDF's short is signed, so an unsigned value above 32767 keeps its bits. Five shorts
// take 12 bytes, as readers count them; the writer of the data pads them.
TEST_F(CdfBytes, ShortVectorsOfEitherSignAreReadBackByNcdump) {
  ASSERT_TRUE(cdf.create(path().c_str(), 4096));
  const int n = cdf.add_dim("n", 5);
  const int s = cdf.add_var("s", cdf_short, n);
  const int u = cdf.add_var("u", cdf_short, n);
  ASSERT_TRUE(cdf.write_header(0));
  EXPECT_EQ(cdf.variables[s].vsize, 12);
  EXPECT_EQ(cdf.variables[u].begin, cdf.headersize + 12);
  ivector signs(5, 5);
  const int16_t signed_values[] = {-32768, -1, 0, 1, 32767};
  for (int i = 1; i <= 5; ++i) signs[i] = signed_values[i - 1];
  nvector unsigns(5, 5);
  const uint16_t unsigned_values[] = {0, 1, 32767, 40000, 65535};
  for (int i = 1; i <= 5; ++i) unsigns[i] = unsigned_values[i - 1];
  cdf.set_data_mode();
  cdf.putshorts(signs);
  // Pads 10 bytes of values to the 12 that u's begin counts on.
  cdf.putshort(0);
  cdf.putushorts(unsigns);
  cdf.putushort(0);
  cdf.close();
  const std::string b = bytes();
  ASSERT_EQ(static_cast<int>(b.size()), cdf.headersize + 24);
  EXPECT_EQ(b.substr(b.size() - 12), std::string("\0\0\0\x01\x7f\xff\x9c\x40\xff\xff\0\0", 12));
  // The byte checks above run even where the tool is absent.
  if (!ncdump_installed()) GTEST_SKIP() << "ncdump is not installed";
  const std::string text = run_tool("ncdump " + path() + " 2>&1");
  EXPECT_EQ(ncdump_values(text, "s"), (std::vector<double>{-32768, -1, 0, 1, 32767})) << text;
  // Read as signed, 40000 becomes 40000 - 65536 = -25536, and 65535 becomes -1.
  EXPECT_EQ(ncdump_values(text, "u"), (std::vector<double>{0, 1, 32767, -25536, -1})) << text;
}

// The parent folders do not exist, and creation reports failure instead of making them.
TEST_F(CdfBytes, AFileThatCannotBeMadeIsReported) {
  EXPECT_FALSE(cdf.create(folder.file("no/such/folder.cdf").c_str(), 4096));
  EXPECT_FALSE(cdf.open);
}

}  // namespace
