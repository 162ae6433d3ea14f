// Command line, identity strings and the small start-up services.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "support/capture_file.h"
#include "support/recording_frontend.h"

namespace {

struct Flags {
  bool run, minimized, exit_when_done, silent, dialog, view, open, parse_only, html, dxf;
  int threads, fault;
};

Flags parse(std::initializer_list<const char*> args, std::string* file = nullptr) {
  std::vector<char*> argv{const_cast<char*>("prog")};
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  option_threads = option_fault_rate = 0;
  option_dxf = false;
  bstring name;
  morvane::get_params(name, static_cast<int>(argv.size()), argv.data());
  if (file) *file = name.c_str();
  return {option_run,  option_minimized, option_exit_when_done, option_silent, dialog_silent, option_view,
          option_open, option_parse_only, option_html,          option_dxf,    option_threads, option_fault_rate};
}

}  // namespace

TEST(GetParams, SwitchTable) {
  std::string file;
  Flags f = parse({"-s", "-e", "a.pde"}, &file);
  EXPECT_EQ(file, "a.pde");
  EXPECT_TRUE(f.silent && f.dialog && f.exit_when_done && f.minimized && f.open);
  EXPECT_FALSE(f.run);

  f = parse({"-P1"});
  EXPECT_FALSE(f.parse_only);
  f = parse({"-p"});
  EXPECT_TRUE(f.parse_only);
  f = parse({"-T8", "-B3", "-D", "-H"});
  EXPECT_EQ(f.threads, 8);
  EXPECT_EQ(f.fault, 3);
  EXPECT_TRUE(f.dxf && f.html);
  f = parse({"-Q"});
  EXPECT_TRUE(f.run && f.minimized && f.exit_when_done);
  EXPECT_FALSE(f.silent);
  f = parse({"-r"});
  EXPECT_TRUE(f.run && f.open);
  f = parse({"-", "-X", "-M", "-V"});
  EXPECT_TRUE(f.exit_when_done && f.minimized && f.view);
}

TEST(GetParams, FileNamesAndViewExtensions) {
  std::string file;
  Flags f = parse({}, &file);
  EXPECT_TRUE(file.empty());
  EXPECT_FALSE(f.run || f.open || f.view || f.minimized);
  struct {
    const char* name;
    bool view;
  } cases[] = {{"plot.pg6", true},        {"old.PG3", true},           {"x.pgx", true},          {"a.pde", false},
               // A plot extension anywhere in the file's own name, never in its folders.
               {"results.PG5.txt", true}, {"runs.pg6/case.pde", false}, {"runs.pg6/case", false}};
  for (auto& c : cases) EXPECT_EQ(parse({c.name}).view, c.view) << c.name;
  f = parse({"first.pg6", "second.pde"}, &file);
  EXPECT_EQ(file, "second.pde");
  EXPECT_TRUE(f.view);  // the earlier plot name still counts
}

TEST(GetParams, InvalidSwitchIsReportedAndParsingGoesOn) {
  RecordingFrontend fe;
  Flags f = parse({"-Z", "-X"});
  ASSERT_EQ(fe.messages.size(), 1u);
  EXPECT_EQ(fe.messages[0].text, "Invalid Switch");
  EXPECT_TRUE(f.exit_when_done);
}

// A count that is no whole number, or one past what it can hold, is reported and
// changes nothing (99999999999 used to become 1215752191 workers, kept in the settings).
TEST(GetParams, ACountThatIsNoWholeNumberIsReportedAndChangesNothing) {
  for (const char* arg : {"-Tx", "-T", "-T4x", "-T1e3", "-T 4", "-T99999999999", "-T-99999999999", "-B2147483648"}) {
    RecordingFrontend fe;
    Flags f = parse({arg, "-X"});
    EXPECT_EQ(f.threads, 0) << arg;
    EXPECT_EQ(f.fault, 0) << arg;
    EXPECT_TRUE(f.exit_when_done) << arg;  // parsing goes on
    ASSERT_EQ(fe.messages.size(), 1u) << arg;
    EXPECT_EQ(fe.messages[0].text, "Invalid Switch Value '" + std::string(arg) + "': a whole number is wanted");
  }
  RecordingFrontend fe;
  EXPECT_EQ(parse({"-T2147483647"}).threads, 2147483647);
  EXPECT_EQ(parse({"-T-3"}).threads, -3);
  EXPECT_TRUE(fe.messages.empty());
}

TEST(Identity, StringsAndHms) {
  set_program_identity("10:11:12", "Dec 16 2026");
  EXPECT_STREQ(product_title.c_str(), "Morvane 6.50");
  EXPECT_STREQ(product_version.c_str(), "6.50/Linux");
  EXPECT_STREQ(version_banner.c_str(), "Morvane Version 6.50/Linux  10:11:12 Dec 16 2026");
  EXPECT_STREQ(platform_text.c_str(), " Linux  10:11:12  Dec 16 2026");
  EXPECT_STREQ(plot_extension_6.c_str(), ".pg6");
  EXPECT_EQ(major_version, 6);
  set_program_identity("10:11:12", "Dec 16 2026", true);
  EXPECT_STREQ(product_version.c_str(), "6.50n/Linux");

  bstring t;
  format_hms(t, 59);
  EXPECT_STREQ(t.c_str(), "0:59");
  format_hms(t, 3600);
  EXPECT_STREQ(t.c_str(), "1:00:00");
  format_hms(t, 3725);
  EXPECT_STREQ(t.c_str(), "1:02:05");
}

TEST(Identity, FpPrecisionReportsDoubleEpsilon) {
  FILE* old = log_stream;
  std::string text = capture_file([](FILE* f) {
    log_stream = f;
    fp_precision();
  });
  log_stream = old;
  EXPECT_EQ(text, "FP precision=2.22045e-16\n");
}

namespace {
int body_seen_depth = -1;
int test_body(int, char**, const char* time, const char*) {
  body_seen_depth = thread_trace()->depth();
  return std::string(time) == "99" ? 99 : 0;
}
}  // namespace

TEST(Program, HandsOverToBodyWithItsExitCode) {
  TBtable* t = thread_trace();
  int before = t->depth();
  char* argv[] = {const_cast<char*>("prog")};
  EXPECT_EQ(run_program(1, argv, test_body, "99", "d"), 99);
  EXPECT_EQ(body_seen_depth, before + 1);
  EXPECT_STREQ(t->entry(0), "MAIN");
  EXPECT_EQ(run_program(1, argv, test_body, "00", "d"), 0);
  t->unwind_to(nullptr);  // "MAIN" is never left by the program; clean up for the other tests
  while (t->depth() > before) t->leave(t->entry(0));
}

namespace {

// The malloc arenas of the process: one "<heap" entry each in malloc_info.
int arena_count() {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  if (!f) return -1;
  malloc_info(0, f);
  std::fclose(f);
  int count = 0;
  for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++count;
  std::free(text);
  return count;
}

// Threads that each allocate, as a run's workers do: their arenas are counted after.
int threads_body(int, char**, const char*, const char*) {
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([] {
      void* block = std::malloc(4096);
      std::free(block);
    });
  for (std::thread& t : threads) t.join();
  return arena_count();
}

}  // namespace

// Mended: near a memory limit (ulimit -v) each worker's own malloc arena was refused, and
// refused again at each of its later allocations (a million refused maps in a run of a
// second). The program keeps every thread on one arena from its start. A fresh process,
// as the program is: a test process may have made arenas already.
TEST(ProgramDeathTest, EveryThreadSharesOneMallocArena) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  char* argv[] = {const_cast<char*>("prog")};
  EXPECT_EXIT(std::exit(run_program(1, argv, threads_body, "00", "d")), testing::ExitedWithCode(1), "");
}
