// Settings file: round trip, corrupt and odd files, texts with quotes, failed writes, fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "baselib/runtime/bthread.h"
#include "baselib/runtime/config.h"
#include "baselib/runtime/parse_config.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs with HOME in a fresh temporary folder and a recording front end.
class Settings : public ::testing::Test {
 protected:
  void put(const std::string& text) {
    fs::create_directories(home_ + "/morvane6user");
    std::ofstream(file_, std::ios::binary) << text;
  }
  std::string got() const {
    std::stringstream s;
    s << std::ifstream(file_, std::ios::binary).rdbuf();
    return s.str();
  }
  std::string corrupt_message(const char* code) const {
    return "Preference File \"" + file_ + "\" is Corrupt (err=" + code + ").\nIt will be discarded.";
  }

  TempHome temp_home_;
  const std::string home_ = temp_home_.path();
  const std::string file_ = home_ + "/morvane6user/morvane6.ini";
  RecordingFrontend front_;
};

// The files a folder holds, by name.
std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void fill(configrec& r) {
  r.eula_accepted = r.finish_notice_shown = r.scalar_notice_shown = 1;
  r.threads = 6;
  r.directory = "/Users/me/scripts";
  r.prelude = "SELECT errlim=1e-4";
  r.status_font_name = "Lucida Grande";
  r.edit_font_name = "Monaco";
  r.status_font[0] = 11, r.status_font[1] = 50, r.status_font[2] = 0;
  r.edit_font[0] = 12, r.edit_font[1] = 75, r.edit_font[2] = 1;
  r.edit_colors_set = 1;
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 3; ++b) r.edit_colors[i][b] = static_cast<uint8_t>(60 * i + 20 * b + 3);
  r.window[0] = 10, r.window[1] = 50, r.window[2] = 800, r.window[3] = 600;
}

void expect_same(const configrec& a, const configrec& b) {
  EXPECT_EQ(a.eula_accepted, b.eula_accepted);
  EXPECT_EQ(a.finish_notice_shown, b.finish_notice_shown);
  EXPECT_EQ(a.scalar_notice_shown, b.scalar_notice_shown);
  EXPECT_EQ(a.threads, b.threads);
  EXPECT_EQ(a.directory, b.directory);
  EXPECT_EQ(a.prelude, b.prelude);
  EXPECT_EQ(a.status_font_name, b.status_font_name);
  EXPECT_EQ(a.edit_font_name, b.edit_font_name);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a.status_font[i], b.status_font[i]);
    EXPECT_EQ(a.edit_font[i], b.edit_font[i]);
  }
  EXPECT_EQ(a.edit_colors_set, b.edit_colors_set);
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(a.edit_colors[i][c], b.edit_colors[i][c]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.window[i], b.window[i]);
}

TEST_F(Settings, WrittenRecordReadsBackEqual) {
  configrec a;
  testing::internal::CaptureStdout();
  config::read_config(a);  // no file yet: only the path is set
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(log, "Can't Open " + file_ + "\n");
  EXPECT_EQ(a.path, file_.c_str());
  EXPECT_EQ(a.settings_read, 0);
  EXPECT_FALSE(fs::exists(file_));

  fill(a);
  config::write_config(a);
  EXPECT_EQ(got(),
            "[EULA]\n[FINISH]\n[SCALAR]\n"
            "[STATUSFONT] 11 50 0 \"Lucida Grande\"\n[EDITFONT] 12 75 1 \"Monaco\"\n"
            "[EDITCOLORS]\n  3 23 43\n  63 83 103\n  123 143 163\n  183 203 223\n"
            "[THREADS] 6\n[WINDOW] 10 50 800 600\n[DIR] \"/Users/me/scripts\"\n"
            "[PRESETS] \"SELECT errlim=1e-4\"\n");
  configrec b;
  config::read_config(b);
  EXPECT_EQ(b.settings_read, 1);
  expect_same(a, b);
  EXPECT_TRUE(front_.messages.empty());
}

TEST_F(Settings, EmptyFileIsCorruptAndRewritten) {
  put("");
  configrec r;
  config::read_config(r);
  ASSERT_EQ(front_.messages.size(), 1u);
  EXPECT_EQ(front_.messages[0].kind, "warning");
  EXPECT_EQ(front_.messages[0].title, "Error");
  EXPECT_EQ(front_.messages[0].text, corrupt_message("ffff"));
  EXPECT_EQ(got(), "[STATUSFONT] 0 0 0 \"\"\n[EDITFONT] 0 0 0 \"\"\n[THREADS] 1\n[WINDOW] 0 0 0 0\n[DIR] \"\"\n");
}

TEST_F(Settings, OddInputsAsTheFileFormatGives) {
  struct row {
    const char* text;
    int threads;
    const char* dir;
    int status_size;
    const char* corrupt;  // null when the file parses
  };
  const row rows[] = {
      {"[threads] 4.9", 4, "", 0, nullptr},
      {"[Threads] - 2", -2, "", 0, nullptr},
      {"[THREADS]-2\n", -2, "", 0, nullptr},
      // Past 32 bits a count is held at the nearest end, never wrapped round.
      {"[THREADS] 99999999999", 2147483647, "", 0, nullptr},
      {"[THREADS] -99999999999", -2147483647, "", 0, nullptr},
      {"[STATUSFONT] 0 50 1 \"Courier\"", 1, "", 0, nullptr},
      {"[STATUSFONT] 9 50 1 \"Courier\"", 1, "", 9, nullptr},
      {"[junk] 1 2 'a' [DIR] \"/d\"", 1, "/d", 0, nullptr},
      {"[COLORS] 3 1 2 3 4 5 6 [DIR] 'x'", 1, "x", 0, nullptr},
      {"[THREADS] 4 =", 4, "", 0, "3d"},
      {"[DIR] 12", 1, "", 0, "ffff"},
      {"[EULA] [THREADS] 2 [", 2, "", 0, "ffff"},
  };
  for (const row& r : rows) {
    put(r.text);
    front_.messages.clear();
    configrec c;
    config::read_config(c);
    EXPECT_EQ(c.threads, r.threads) << r.text;
    EXPECT_EQ(c.directory, r.dir) << r.text;
    EXPECT_EQ(c.status_font[0], r.status_size) << r.text;
    if (r.corrupt) {
      ASSERT_EQ(front_.messages.size(), 1u) << r.text;
      EXPECT_EQ(front_.messages[0].text, corrupt_message(r.corrupt)) << r.text;
      // Chapters completed before the fault survive in the rewritten file.
      EXPECT_NE(got().find("[THREADS] " + std::to_string(r.threads) + "\n"), std::string::npos) << r.text;
    } else {
      EXPECT_TRUE(front_.messages.empty()) << r.text;
    }
  }
}

TEST_F(Settings, EditColoursSplitIntoBytes) {
  put("[EDITCOLORS] 1 2 3 4 5 6 7 8 9 255 0 128 [EULA]");
  configrec c;
  config::read_config(c);
  EXPECT_EQ(c.edit_colors_set, 1);
  EXPECT_EQ(c.eula_accepted, 1);
  EXPECT_EQ(c.edit_colors[1][0], 4);
  EXPECT_EQ(c.edit_colors[3][0], 255);
  EXPECT_EQ(c.edit_colors[3][2], 128);
}

// A text holding a quote once made the next start discard the whole file.
TEST_F(Settings, TextsWithQuotesNeverCorruptTheFile) {
  configrec a;
  config::read_config(a);
  a.directory = "/Users/me/\"quoted\" folder";
  a.status_font_name = "Joe's Font";
  a.status_font[0] = 10;
  a.prelude = "both ' and \"";
  a.threads = 3;
  config::write_config(a);
  EXPECT_EQ(got().find("[PRESETS]"), std::string::npos);  // no form holds both quotes
  configrec b;
  config::read_config(b);
  EXPECT_TRUE(front_.messages.empty());
  EXPECT_EQ(b.directory, a.directory);
  EXPECT_EQ(b.status_font_name, a.status_font_name);
  EXPECT_EQ(b.threads, 3);
  EXPECT_TRUE(b.prelude.empty());
}

TEST_F(Settings, FailedWriteWarnsOnTheGuiThreadAndPausesElsewhere) {
  configrec r;
  r.path = (home_ + "/missing/morvane6.ini").c_str();
  config::write_config(r);
  ASSERT_EQ(front_.messages.size(), 1u);
  EXPECT_EQ(front_.messages[0].kind, "warning");
  EXPECT_EQ(front_.messages[0].text, "Create failed: " + home_ + "/missing/morvane6.ini\n");

  struct writer : BThread {
    explicit writer(configrec& c) : BThread(stdout, stdout), rec(c) {}
    void xrun() override { config::write_config(rec); }
    configrec& rec;
  } w(r);
  w.start();
  w.wait();
  ASSERT_EQ(front_.messages.size(), 2u);
  EXPECT_EQ(front_.messages[1].kind, "pause");
  EXPECT_FALSE(fs::exists(home_ + "/missing"));
}

// Mended: the rewrite by rename made a linked settings file a plain file (the
// link's target kept its old text) and reset the file's mode.
TEST_F(Settings, RewriteGoesThroughTheLinkAndKeepsTheMode) {
  fs::create_directories(home_ + "/morvane6user");
  fs::create_directories(home_ + "/dotfiles");
  const std::string target = home_ + "/dotfiles/settings.ini";
  std::ofstream(target) << "[THREADS] 2\n";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("../dotfiles/settings.ini", file_);
  configrec r;
  config::read_config(r);
  EXPECT_EQ(r.threads, 2);
  r.threads = 5;
  config::write_config(r);
  EXPECT_TRUE(front_.messages.empty());
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_NE(got().find("[THREADS] 5\n"), std::string::npos);
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(files_in(home_ + "/dotfiles"), std::vector<std::string>{"settings.ini"});
  EXPECT_EQ(files_in(home_ + "/morvane6user"), std::vector<std::string>{"morvane6.ini"});
}

// Mended: a settings file that is a pipe (or a device) was replaced by a plain file,
// the rename put in its place; it now takes the text as it comes.
TEST_F(Settings, APipeTakesTheSettingsAndStaysAPipe) {
  fs::create_directories(home_ + "/morvane6user");
  ASSERT_EQ(mkfifo(file_.c_str(), 0644), 0);
  const int reader = open(file_.c_str(), O_RDWR | O_NONBLOCK);  // holds the pipe open: the write never waits
  ASSERT_GE(reader, 0);
  configrec r;
  r.path = file_.c_str();
  r.threads = 7;
  config::write_config(r);
  char text[4096];
  const ssize_t n = read(reader, text, sizeof text);
  close(reader);
  ASSERT_GT(n, 0);
  EXPECT_NE(std::string(text, static_cast<size_t>(n)).find("[THREADS] 7\n"), std::string::npos);
  EXPECT_TRUE(fs::is_fifo(file_));
  EXPECT_EQ(files_in(home_ + "/morvane6user"), std::vector<std::string>{"morvane6.ini"});
}

// Mended: a read-only settings file in a writable folder was silently replaced.
// Run as a user without the right to write it (root gives up its rights in a
// child process), the rewrite reports "Create failed" and leaves the file alone.
TEST_F(Settings, ReadOnlyFileIsLeftAloneAndReported) {
  put("[THREADS] 2\n");
  fs::permissions(home_, fs::perms::all);
  fs::permissions(home_ + "/morvane6user", fs::perms::all);
  fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        configrec r;
        config::read_config(r);
        r.threads = 5;
        config::write_config(r);
        bool reported = front_.messages.size() == 1 && front_.messages[0].text == "Create failed: " + file_ + "\n";
        bool kept = got() == "[THREADS] 2\n" && files_in(home_ + "/morvane6user") == std::vector<std::string>{"morvane6.ini"} &&
                    fs::status(file_).permissions() == (fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        _exit(reported && kept ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Mended: every writer of the settings file wrote it under one temporary of one name,
// so two programs closing at once (two consoles, the GUI and a console) removed or
// renamed each other's half-written file: one said "Create failed", or the file was
// left cut short. Each writer now has its own temporary.
TEST_F(Settings, TwoWritersAtOnceLeaveAWholeFileAndNoTemporary) {
  fs::create_directories(home_ + "/morvane6user");
  configrec a, b;
  fill(a);
  a.path = b.path = file_.c_str();
  b.threads = 3;
  b.prelude = std::string(20000, 'x').c_str();  // a long write, so the two overlap
  struct writer : BThread {
    explicit writer(configrec& c) : BThread(stdout, stdout), rec(c) {}
    void xrun() override {
      for (int i = 0; i < 200; ++i) config::write_config(rec);
    }
    configrec& rec;
  } wa(a), wb(b);
  wa.start();
  wb.start();
  wa.wait();
  wb.wait();
  EXPECT_TRUE(front_.messages.empty()) << front_.messages[0].text;
  EXPECT_EQ(files_in(home_ + "/morvane6user"), std::vector<std::string>{"morvane6.ini"});
  configrec read;
  config::read_config(read);
  EXPECT_TRUE(front_.messages.empty());
  EXPECT_TRUE(read.threads == 6 ? read.prelude == a.prelude : read.prelude == b.prelude);
}

// A front end that shows fonts: the file takes them from it and gives them back.
class font_frontend : public RecordingFrontend {
 public:
  bool has_fonts() const override { return true; }
  void get_statusfont(std::string& f, int& s, int& w, int& i) override { f = "Geneva", s = 13, w = 50, i = 0; }
  void get_editfont(std::string& f, int& s, int& w, int& i) override { f = "Courier", s = 14, w = 75, i = 1; }
  void set_statusfont(const char* f, int s, int, int) override { set += std::string("status ") + f + " " + std::to_string(s) + ";"; }
  void set_editfont(const char* f, int s, int, int) override { set += std::string("edit ") + f + " " + std::to_string(s) + ";"; }
  std::string set;
};

TEST_F(Settings, FontsComeFromAndGoToAFrontEndThatShowsThem) {
  configrec r;
  config::read_config(r);
  {
    font_frontend fonts;
    config::write_config(r);
    EXPECT_EQ(r.status_font_name, "Geneva");
    EXPECT_EQ(r.edit_font[0], 14);
    configrec back;
    config::read_config(back);
    EXPECT_EQ(fonts.set, "status Geneva 13;edit Courier 14;");
  }
  // The plain front end has no fonts: the record's own are written.
  r.edit_font[0] = 9;
  config::write_config(r);
  EXPECT_NE(got().find("[EDITFONT] 9 75 1 \"Courier\""), std::string::npos);
}

TEST(SettingsGrammar, TablesAsTheReaderExpects) {
  configrec r;
  parse_config p(r);
  EXPECT_GT(p.load_tables(), 0);
  EXPECT_STREQ(p.name, "config");
  EXPECT_EQ(p.nnonterminals, 7);
  EXPECT_EQ(p.nsets, 1);
  EXPECT_EQ(p.lookahead_sets[0], 0x44000000u);  // <eof> and "["
  const char* rows[] = {"<empty>", "<eof>", "<ident>", "<integer>", "<string>", "[", "]", "<minus>",
                        "EULA", "FINISH", "SCALAR", "STATUSFONT", "EDITFONT", "EDITCOLORS", "WINDOW",
                        "DIR", "THREADS", "PRESETS", "COLORS", "<config>", "<chapters>", "<chapter>",
                        "<number>", "<color>", "<colortable>", "<bad.chapter>"};
  ASSERT_EQ(p.last_symbol, 25);
  EXPECT_EQ(p.last_terminal, 18);
  for (int s = 0; s <= p.last_symbol; ++s) EXPECT_STREQ(p.symbol_name(s), rows[s]);
}

}  // namespace

namespace {

// The end of a program writes the record only when it holds what the file does not:
// a window moved or a folder chosen in the GUI, not a record merely read.
TEST_F(Settings, OnlyAChangedSettingIsUnsettled) {
  put("[threads] 3\n[LATER] 1 \"x\"\n");
  configrec r;
  config::read_config(r);
  EXPECT_FALSE(config::unsettled(r));
  r.window[0] = 40;
  EXPECT_TRUE(config::unsettled(r));
  config::write_config(r);
  EXPECT_FALSE(config::unsettled(r));
  EXPECT_EQ(got(), "[STATUSFONT] 0 0 0 \"\"\n[EDITFONT] 0 0 0 \"\"\n[THREADS] 3\n[WINDOW] 40 0 0 0\n[DIR] \"\"\n");
  r.directory = "/data/";
  EXPECT_TRUE(config::unsettled(r));
}

}  // namespace
