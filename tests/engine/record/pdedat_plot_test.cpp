// The plot-group header of the plot file and the text layout of the plot attribute records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "baselib/runtime/bfilio.h"
#include "engine/record/pderec.h"
#include "support/problem_stand_ins.h"
#include "support/temp_folder.h"

namespace {

// Reads a value of the stream's byte order from the bytes at pos.
template <class T>
T field(const std::string& bytes, size_t pos, bool swapped) {
  // The bytes go through a local buffer because the offset need not suit the alignment of T, and
  // because reverse works in place: the file image stays untouched for the next field.
  char b[sizeof(T)];
  std::memcpy(b, bytes.data() + pos, sizeof(T));
  if (swapped) bfilio::reverse(b, sizeof(T));
  T v;
  std::memcpy(&v, b, sizeof(T));
  return v;
}

// One run of put_group with its expected stage number. With no stages the field at offset 32 must
// read 0 even though the record was built for stage 3; with four stages it holds the record's
// stage.
struct header_case {
  int stages;
  int stage;
  bool swap;
  int16_t stage_field;
};

}  // namespace

TEST(PlotGroup, TheHeaderHoldsTheTenFieldsInOrder) {
  const header_case cases[] = {{0, 3, false, 0}, {4, 2, false, 2}, {4, 2, true, 2}};
  for (const header_case& c : cases) {
    TempFolder dir;
    test_owner owner;
    owner.shown = 42;
    count_mesh mesh(1200, 2300);
    pderec rec(&owner, bstring("p"), bstring("."), c.stage, false);
    // The record's own mesh is deleted by hand because its pointer is about to be overwritten. The
    // replacement lives on the stack, so the pointer must be null again before the record is
    // destroyed.
    delete rec.mesh;
    rec.mesh = &mesh;
    rec.STAGES = c.stages;
    rec.rms_error = 0.0125;
    rec.time = 2.5;
    rec.cycle = 17;
    rec.grid = 3;
    bfilio out;
    ASSERT_TRUE(out.openput(4096, dir.file("g.pg6").c_str()));
    out.byte_swap = c.swap;
    rec.pg_stream = &out;
    pdedat::put_group(&rec, 3);
    out.closeput();
    rec.mesh = nullptr;

    std::string b = dir.read("g.pg6");
    // Four 4-byte integers, two doubles and four 2-byte integers: 16 + 16 + 8 = 40 bytes, with no
    // padding between them.
    ASSERT_EQ(b.size(), 40u);
    EXPECT_EQ(field<int32_t>(b, 0, c.swap), 1200);
    EXPECT_EQ(field<int32_t>(b, 4, c.swap), 2300);
    EXPECT_EQ(field<double>(b, 8, c.swap), 0.0125);
    EXPECT_EQ(field<double>(b, 16, c.swap), 2.5);
    EXPECT_EQ(field<int32_t>(b, 24, c.swap), 17);
    EXPECT_EQ(field<int32_t>(b, 28, c.swap), 42);
    EXPECT_EQ(field<int16_t>(b, 32, c.swap), c.stage_field);
    EXPECT_EQ(field<int16_t>(b, 34, c.swap), 3);
    EXPECT_EQ(field<int16_t>(b, 36, c.swap), 3);
    EXPECT_EQ(field<int16_t>(b, 38, c.swap), 0);
    // 1200 is 0x4B0. Swapped on a little-endian machine, its low byte B0 moves from offset 0 to
    // offset 3. This check reads the raw byte, so it does not depend on field() undoing the swap
    // correctly.
    if (c.swap) {
      EXPECT_EQ(static_cast<uint8_t>(b[3]), 1200 & 0xFF);
    }
  }
}

TEST(PlotAttributes, FontsAndTextSizesApplyToAllSixRecords) {
  pderec rec(nullptr, bstring("p"), bstring("."), 1, false);
  pdedat::allfonts(&rec, 3);  // FONT=4: no such family
  pdedat::allfonts(&rec, -1);
  for (const auto& a : rec.plotattr) EXPECT_EQ(a.font, 0);
  pdedat::allfonts(&rec, 2);
  for (const auto& a : rec.plotattr) EXPECT_EQ(a.font, 2);
  pdedat::allfonts(&rec, "helvetica");
  for (const auto& a : rec.plotattr) EXPECT_EQ(a.font, 0);
  pdedat::allfonts(&rec, "SERIF");
  for (const auto& a : rec.plotattr) EXPECT_EQ(a.font, 1);
  // An unknown family name changes nothing: the records keep 1 from the SERIF call before it and
  // do not fall back to 0.
  pdedat::allfonts(&rec, "Garamond");
  for (const auto& a : rec.plotattr) EXPECT_EQ(a.font, 1);

  pdedat::set_textsize(&rec, 30, 37);
  for (const auto& a : rec.plotattr) {
    EXPECT_EQ(a.textsize1, 30);
    EXPECT_EQ(a.textsize2, 37);
  }
  // Sizes of zero or below are replaced by 40 and 45. The 30 and 37 set before are not kept.
  pdedat::set_textsize(&rec, 0, -1);
  EXPECT_EQ(rec.plotattr[5].textsize1, 40);
  EXPECT_EQ(rec.plotattr[5].textsize2, 45);
}
