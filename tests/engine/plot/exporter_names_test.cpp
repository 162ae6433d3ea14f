// Export and print file names by run kind, the opening of merged and history files,
// and a file that cannot be opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "baselib/runtime/trace.h"
#include "engine/plot/exporter.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"
#include "support/capture_log.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

namespace {

class ExportNames : public testing::Test {
 protected:
  pderec& problem(const char* name) {
    rec = std::make_unique<pderec>(nullptr, bstring(name), bstring((folder.path() + "/").c_str()), 1, true);
    return *rec;
  }
  plotrec& item(pderec& p, int kind, int position) {
    plot.init(1, kind, 0, &p);
    plot.section_pos = static_cast<uint16_t>(position);
    return plot;
  }
  std::string in_folder(const std::string& name) const { return folder.path() + "/" + name; }

  RecordingFrontend front;
  TempFolder folder;
  std::unique_ptr<pderec> rec;
  plotrec plot;
};

TEST_F(ExportNames, NamesFollowTheRunKindItemNumberAndOutput) {
  struct row {
    const char* what;
    const char* script;
    int kind;
    int position;
    bool merge;
    bool timedep;
    int stages;
    int stage;
    int modes;
    int frame;
    const char* file;
    // 'p' print file, 't' table, 'i' picture
    char call;
    const char* expected;
  };
  const row rows[] = {
      {"steady PRINT", "plate", contourplot, 2, false, false, 0, 1, 0, 1, "", 'p', "plate.p02"},
      {"steady picture", "plate", contourplot, 2, false, false, 0, 1, 0, 1, "", 'i', "plate_02"},
      {"timed table", "heat", tblexport, 3, false, true, 0, 1, 0, 5, "", 't', "heat_5.tbl03"},
      {"timed print", "heat", contourplot, 2, false, true, 0, 1, 0, 5, "", 'p', "heat_5.p02"},
      {"merged table", "heat", tblexport, 3, true, true, 0, 1, 0, 5, "", 't', "heat.tbl03"},
      {"history print", "heat", historyplot, 1, false, true, 0, 1, 0, 5, "", 'p', "heat.p01"},
      {"stage 2 of 3", "plate", tblexport, 1, false, false, 3, 2, 0, 1, "", 't', "plate_2.tbl01"},
      {"mode 3", "plate", tblexport, 1, false, false, 0, 1, 3, 1, "", 't', "plate_3.tbl01"},
      {"item 123", "plate", tblexport, 123, false, false, 0, 1, 0, 1, "", 't', "plate.tbl123"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    pderec& p = problem(r.script);
    p.timedep = r.timedep;
    p.STAGES = r.stages;
    p.stage = r.stage;
    if (r.modes > 0) {
      p.eigen = 1;
      p.mode = r.modes;
    }
    plotrec& rec = item(p, r.kind, r.position);
    rec.merge = r.merge;
    rec.frame = r.frame;
    if (r.call == 'i') {
      exporter::print_file_name(rec, "", false, 2, rec.frame);
    } else {
      FILE* f = exporter::get_print_file(rec, r.call == 'p' ? exporter::kPrintFile : exporter::kTableFile, rec.frame);
      ASSERT_NE(f, nullptr);
      std::fclose(f);
    }
    EXPECT_EQ(std::string(rec.exportname.c_str()), in_folder(r.expected));
  }
}

TEST_F(ExportNames, AFileNameReplacesFolderBaseAndExtension) {
  pderec& p = problem("heat");
  p.timedep = 1;
  plotrec& r = item(p, tblexport, 3);
  r.file_given = 1;
  r.filename.assign("out/res.txt");
  exporter::print_file_name(r, ".tbl", false, 1, 5);
  EXPECT_STREQ(r.exportname.c_str(), "out/res_5.txt");
  // A name without "." has no extension.
  r.filename.assign((folder.path() + "/plain").c_str());
  exporter::print_file_name(r, ".tbl", true, 1, 5);
  EXPECT_EQ(std::string(r.exportname.c_str()), in_folder("plain"));
}

TEST_F(ExportNames, MergedOutputsAppendFromTheSecondAndHistoriesNever) {
  pderec& p = problem("heat");
  p.timedep = 1;
  auto write_output = [&](plotrec& r, int counter, const char* text) {
    r.frame = counter;
    FILE* f = exporter::get_print_file(r, exporter::kTableFile, counter);
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  };
  plotrec& r = item(p, tblexport, 3);
  r.merge = 1;
  write_output(r, 1, "one\n");
  write_output(r, 2, "two\n");
  // Far past a 16-bit counter the file is still appended to.
  write_output(r, 40000, "three\n");
  EXPECT_EQ(folder.read("heat.tbl03"), "one\ntwo\nthree\n");

  plotrec history;
  history.init(2, historyplot, 0, &p);
  history.section_pos = 4;
  history.merge = 1;
  write_output(history, 1, "first\n");
  write_output(history, 2, "second\n");
  EXPECT_EQ(folder.read("heat.tbl04"), "second\n");
}

TEST_F(ExportNames, AFileThatCannotBeOpenedIsReportedAndGivesNone) {
  pderec& p = problem("plate");
  plotrec& r = item(p, tblexport, 1);
  r.file_given = 1;
  const std::string path = folder.path() + "/missing/res.txt";
  r.filename.assign(path.c_str());
  CaptureLog log;
  EXPECT_EQ(exporter::get_print_file(r, exporter::kTableFile, 1), nullptr);
  EXPECT_NE(log.text().find("Can't open Export FILE " + path + "\n"), std::string::npos) << log.text();
  // Nobody answers a batch run's pause: the run ends at the thread's next traced call.
  EXPECT_EQ(thread_trace()->pending(), 1);
  thread_trace()->set_pending(0);
  // The writers' guard closes nothing and shows nothing for it.
  exporter::print_file none(r, exporter::kTableFile, 1);
  EXPECT_FALSE(none);
  thread_trace()->set_pending(0);
}

// Mended: two writers of one name at once (two runs, or two scripts with one export
// FILE) shared one temporary: the later open cut the earlier one's, the first close
// put the mix under the name and the second close failed. Each now writes its own,
// and the name holds the whole file of the one closed last.
TEST_F(ExportNames, TwoWritersOfOneNameAtOnceEachLeaveAWholeFile) {
  const bstring name(in_folder("out.txt").c_str());
  for (bool long_one_first : {true, false}) {
    SCOPED_TRACE(long_one_first);
    const std::string long_text(100000, 'a'), short_text = "short\n";
    std::string temp1, temp2;
    FILE* first = exporter::open_output(name, "w", temp1);
    FILE* second = exporter::open_output(name, "w", temp2);
    ASSERT_TRUE(first && second);
    std::fputs((long_one_first ? long_text : short_text).c_str(), first);
    std::fflush(first);
    std::fputs((long_one_first ? short_text : long_text).c_str(), second);
    EXPECT_TRUE(exporter::close_output(first, temp1));
    EXPECT_EQ(folder.read("out.txt"), long_one_first ? long_text : short_text);
    EXPECT_TRUE(exporter::close_output(second, temp2));
    EXPECT_EQ(folder.read("out.txt"), long_one_first ? short_text : long_text);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.path())) entries += e.exists();
    EXPECT_EQ(entries, 1);  // no temporary left beside it
  }
}

TEST_F(ExportNames, NamesWithOperatorsAreQuoted) {
  struct row {
    const char* name;
    const char* quoted;
  };
  const row rows[] = {{"u", "u"}, {"x+2*y", "\"x+2*y\""}, {"dx(u)", "\"dx(u)\""}, {"a-b", "\"a-b\""}, {"u_1", "u_1"}};
  for (const row& r : rows) {
    bstring out;
    exporter::quote_name(out, bstring(r.name));
    EXPECT_STREQ(out.c_str(), r.quoted) << r.name;
  }
}

}  // namespace
