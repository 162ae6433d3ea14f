// Malformed, cut, garbled and oversized drawings: a clear error, never a crash or a script passed off as complete.
#include <random>

#include <gtest/gtest.h>

#include "engine/domain/dxf_conversion.h"
#include "support/capture_log.h"
#include "support/raised.h"

namespace {

// Lines joined with line ends: a drawing written group by group.
std::string lines(std::initializer_list<const char*> items) {
  std::string s;
  for (const char* i : items) s.append(i).push_back('\n');
  return s;
}

struct ErrorCase {
  const char* shows;
  std::string drawing;
  const char* error;  // the "DXF ERROR" text shown
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.shows; }

const ErrorCase kErrorCases[] = {
    {"a wrong group after an x coordinate",
     lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "10", "0", "30", "0", "0", "ENDSEC", "0", "EOF"}),
     "Invalid Y-coord code\nat line 12"},
    {"a section head without its name",
     lines({"0", "SECTION", "0", "ENTITIES", "0", "LINE", "0", "ENDSEC", "0", "EOF"}),
     "Illegal Group ID\nat line 4"},
    {"a group code that is no number", lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "l0", "0"}),
     "Illegal Group ID\nat line 9"},
    {"a coordinate that is no number",
     lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "10", "0.5x", "20", "0"}),
     "Illegal Number\nat line 10"},
    {"a coordinate that is not finite",
     lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "10", "nan", "20", "0"}),
     "Illegal Number\nat line 10"},
    {"an MTEXT line longer than a text can hold",
     lines({"0", "SECTION", "2", "ENTITIES", "0", "MTEXT", "3", std::string(40000, 'x').c_str(), "3",
            std::string(40000, 'y').c_str(), "0", "ENDSEC", "0", "EOF"}),
     "Text Line Too Long\nat line 10"},
    {"a flag that is no number",
     lines({"0", "SECTION", "2", "ENTITIES", "0", "LWPOLYLINE", "90", "2", "70", "", "0", "ENDSEC"}),
     "Illegal Number\nat line 10"},
    {"a drawing cut inside an entity", lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "10", "0"}),
     "Unexpected End of File\nat line 10"},
    {"a drawing cut between sections before its entities",
     lines({"0", "SECTION", "2", "HEADER", "0", "ENDSEC"}), "Unexpected End of File\nat line 6"},
    {"an empty file", "", "Unexpected End of File\nat line 0"},
    {"an LWPOLYLINE with more vertices than its count",
     lines({"0", "SECTION", "2", "ENTITIES", "0", "LWPOLYLINE", "90", "2", "10", "0", "20", "0", "10", "1", "20", "0",
            "10", "1", "20", "1", "0", "ENDSEC", "0", "EOF"}),
     "LWPOLYLINE Vertex Count Mismatch\nat line 18"},
    {"an LWPOLYLINE with fewer vertices than its count",
     lines({"0", "SECTION", "2", "ENTITIES", "0", "LWPOLYLINE", "90", "3", "10", "0", "20", "0", "10", "1", "20", "0",
            "0", "ENDSEC", "0", "EOF"}),
     "LWPOLYLINE Vertex Count Mismatch\nat line 18"},
    {"an LWPOLYLINE cut short by a width group",
     lines({"0", "SECTION", "2", "ENTITIES", "0", "LWPOLYLINE", "90", "2", "10", "0", "20", "0", "40", "0.1", "10",
            "1", "20", "0", "0", "ENDSEC", "0", "EOF"}),
     "LWPOLYLINE Vertex Count Mismatch\nat line 14"},
};

class Errors : public testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, ShowTheErrorAndItsLine) {
  Conversion c = convert(GetParam().drawing);
  EXPECT_GT(c.result, 0);
  EXPECT_EQ(c.dxf_error(), GetParam().error);
  // The script holds what was read; the result tells the caller it is not the drawing.
  EXPECT_TRUE(c.written);
  EXPECT_EQ(c.script.find("line to ("), std::string::npos) << c.script;
  // A script of the drawing's name that is there already is the user's: a failed
  // conversion does not put what little it read in its place.
  Conversion kept = convert(GetParam().drawing, true, {}, std::string("TITLE 'mine'\n"));
  EXPECT_GT(kept.result, 0);
  EXPECT_EQ(kept.dxf_error(), GetParam().error);
  EXPECT_EQ(kept.script, "TITLE 'mine'\n");
}

INSTANTIATE_TEST_SUITE_P(Drawings, Errors, testing::ValuesIn(kErrorCases));

TEST(ErrorsLine, LineLongerThanATextIsAnError) {
  Conversion c = convert(lines({"0", "SECTION", "2", "ENTITIES", "0", "TEXT", "1", std::string(70000, 'x').c_str()}));
  EXPECT_GT(c.result, 0);
  EXPECT_EQ(c.dxf_error().rfind("Line longer than 65519 characters in ", 0), 0u) << c.dxf_error();
  EXPECT_NE(c.dxf_error().find("\nat line 8"), std::string::npos) << c.dxf_error();
}

TEST(ErrorsLog, BadSectionHeadIsLogged) {
  CaptureLog log;
  Conversion c = convert(kErrorCases[1].drawing);
  EXPECT_NE(log.text().find("BAD SECTION HEAD (0)ENTITIES\n"), std::string::npos) << log.text();
}

// A drawing that ends after its last section without the EOF group is complete.
TEST(ErrorsEnd, MissingEofAfterTheLastSectionIsAccepted) {
  Conversion c = convert(lines({"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "0", "10", "0", "20", "0", "11",
                                "1", "21", "0", "0", "ENDSEC"}));
  EXPECT_EQ(c.result, 0);
  EXPECT_TRUE(c.messages.empty());
}

TEST(ErrorsOpen, UnopenableDrawingWarnsAndFails) {
  TempFolder folder;
  RecordingFrontend fe;
  dxf d;
  EXPECT_GT(rddxf::scan_dxf(d, (folder.path() + "/").c_str(), "missing", true), 0);
  ASSERT_EQ(fe.messages.size(), 1u);
  EXPECT_EQ(fe.messages[0].title, "Can't open file");
  EXPECT_EQ(fe.messages[0].text, folder.file("missing.dxf"));
  EXPECT_FALSE(std::filesystem::exists(folder.file("missing.pde")));
  // A folder of that name is no drawing either.
  std::filesystem::create_directory(folder.file("dir.dxf"));
  dxf e;
  EXPECT_GT(rddxf::scan_dxf(e, (folder.path() + "/").c_str(), "dir", true), 0);
}

TEST(ErrorsOpen, ExtensionMatchesInAnyCase) {
  TempFolder folder;
  RecordingFrontend fe;
  folder.write("PLATE.DXF", drawing("square_a.dxf"));
  dxf d;
  EXPECT_EQ(rddxf::scan_dxf(d, (folder.path() + "/").c_str(), "PLATE", true), 0);
  EXPECT_EQ(folder.read("PLATE.pde"), convert(drawing("square_a.dxf")).script);
}

// Drawings of n LINEs or n TEXTs (one segment below them keeps the script short).
std::string many(const char* entity, int n) {
  std::string s = lines({"0", "SECTION", "2", "ENTITIES"});
  for (int i = 0; i < n; ++i) {
    std::string k = std::to_string(i);
    if (std::string(entity) == "LINE")
      s += lines({"0", "LINE", "8", "0", "10", k.c_str(), "20", "0", "11", k.c_str(), "21", "1"});
    else
      s += lines({"0", "TEXT", "8", "0", "10", "0", "20", k.c_str(), "40", "1", "1", "note"});
  }
  return s + lines({"0", "ENDSEC", "0", "EOF"});
}

TEST(ErrorsOverflow, FullTablesRaiseAndKeepTheOldScript) {
  EXPECT_EQ(convert(many("LINE", 1999)).result, 0);
  EXPECT_EQ(convert(many("TEXT", 2000)).result, 0);
  for (const char* entity : {"LINE", "TEXT"}) {
    int n = std::string(entity) == "LINE" ? 2000 : 2001;
    Conversion c = convert(many(entity, n), true, {}, std::string("TITLE 'old'\n"));
    EXPECT_EQ(c.raised, "DXF conversion buffer overflow") << entity;
    EXPECT_EQ(c.script, "TITLE 'old'\n") << entity;
  }
  // An ELLIPSE whose pieces would not fit.
  Conversion e = convert(lines({"0", "SECTION", "2", "ENTITIES", "0", "ELLIPSE", "8", "0", "10", "0", "20", "0", "11",
                                "1", "21", "0", "40", "0.5", "41", "0", "42", "4000", "0", "ENDSEC", "0", "EOF"}));
  EXPECT_EQ(e.raised, "DXF conversion buffer overflow");
  EXPECT_FALSE(e.written);
}

TEST(ErrorsScript, UnwritableScriptRaisesAndLeavesNothing) {
  TempFolder folder;
  RecordingFrontend fe;
  folder.write("plate.dxf", drawing("square_a.dxf"));
  std::filesystem::create_directory(folder.file("plate.pde"));
  dxf d;
  EXPECT_NE(raised_text([&] { rddxf::scan_dxf(d, (folder.path() + "/").c_str(), "plate", true); }).find(
                "Can't Write PDE Output File"),
            std::string::npos);
  EXPECT_EQ(d.input.state, 0);  // the drawing was closed
  size_t entries = 0;
  for (auto& e : std::filesystem::directory_iterator(folder.path())) entries += e.exists() ? 1 : 0;
  EXPECT_EQ(entries, 2u);
}

// Mended: a script named by a symbolic link became a plain file beside the link's old
// target, the rename put in the link's place.
TEST(ErrorsScript, ALinkedScriptIsWrittenThroughItsLink) {
  TempFolder folder;
  RecordingFrontend fe;
  folder.write("plate.dxf", drawing("square_a.dxf"));
  std::filesystem::create_directory(folder.file("scripts"));
  folder.write("scripts/plate.pde", "TITLE 'old'\n");
  std::filesystem::create_symlink("scripts/plate.pde", folder.file("plate.pde"));
  dxf d;
  EXPECT_EQ(rddxf::scan_dxf(d, (folder.path() + "/").c_str(), "plate", true), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("plate.pde")));
  EXPECT_EQ(folder.read("scripts/plate.pde"), convert(drawing("square_a.dxf")).script);
}

TEST(Drawings, ListedAsInTheirFolder) { EXPECT_EQ(drawings_in_folder(), drawing_names()); }

// Every drawing kept with the tests, cut after each of its lines.
class Cut : public testing::TestWithParam<std::string> {};

TEST_P(Cut, GivesTheWholeScriptOrTheEndOfFileError) {
  const std::string full = drawing(GetParam());
  Conversion whole = convert(full);
  ASSERT_EQ(whole.result, 0) << whole.dxf_error();
  // Line number of the last ENDSEC's value line: cuts from there on lose nothing.
  size_t at = full.rfind("\nENDSEC\n");
  ASSERT_NE(at, std::string::npos);
  const int last_endsec = static_cast<int>(std::count(full.begin(), full.begin() + at + 1, '\n')) + 1;
  int line = 0;
  for (size_t end = 0; (end = full.find('\n', end)) != std::string::npos; ++end) {
    ++line;
    if (end + 1 == full.size()) break;
    Conversion c = convert(full.substr(0, end + 1));
    if (line >= last_endsec) {
      EXPECT_EQ(c.result, 0) << "cut after line " << line;
      EXPECT_EQ(c.script, whole.script) << "cut after line " << line;
    } else {
      EXPECT_GT(c.result, 0) << "cut after line " << line;
      EXPECT_EQ(c.dxf_error(), "Unexpected End of File\nat line " + std::to_string(line));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Drawings, Cut, testing::ValuesIn(drawing_names()));

// Random byte changes give a conversion, an error or the overflow, never a crash
// (run under the address and undefined-behaviour sanitizers too).
class Garbled : public testing::TestWithParam<std::string> {};

TEST_P(Garbled, NeverCrashes) {
  const std::string full = drawing(GetParam());
  ASSERT_FALSE(full.empty()) << "drawing " << GetParam() << " not found (the tests find their data through ctest)";
  std::mt19937 random(20261217);
  for (int trial = 0; trial < 60; ++trial) {
    std::string bytes = full;
    int changes = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < changes; ++k) bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
    Conversion c = convert(bytes);
    if (c.result < 0) {
      EXPECT_EQ(c.raised, "DXF conversion buffer overflow");
    } else if (c.result > 0) {
      EXPECT_FALSE(c.messages.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Drawings, Garbled, testing::ValuesIn(drawing_names()));

}  // namespace
