// Platform services: folders, file test, document dispatch, fault injection, small helpers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/rtutil.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"

TEST(Platform, Folders) {
  TempHome home;
  char buf[4096];
  platform::home_dir(buf, sizeof buf);
  EXPECT_EQ(std::string(buf), home.path() + "/");
  platform::user_dir(buf, sizeof buf, "morvane6user");
  EXPECT_EQ(std::string(buf), home.path() + "/morvane6user/");
  struct stat st;
  ASSERT_EQ(stat(buf, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_FALSE(platform::file_exists(buf));  // a folder is not a file
  EXPECT_EQ(platform::app_dir(buf, sizeof buf), 1);
  EXPECT_EQ(std::string(buf).back(), '/');
  EXPECT_EQ(platform::current_dir(buf, sizeof buf), 1);
  EXPECT_EQ(std::string(buf).back(), '/');
  EXPECT_EQ(platform::app_dir(buf, 3), 0);  // too small a buffer fails cleanly
}

TEST(Platform, UserDirWithoutHomeIsRelative) {
  TempFolder cwd;
  TempHome home;
  unsetenv("HOME");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // With no HOME the folder is made relative to the working directory, so the test moves into a
  // temporary one first.
  ASSERT_EQ(chdir(cwd.path().c_str()), 0);
  char buf[256];
  platform::user_dir(buf, sizeof buf, "morvane6user");
  EXPECT_STREQ(buf, "morvane6user/");
  struct stat st;
  EXPECT_EQ(stat("morvane6user", &st), 0);
  // The working directory belongs to the whole process, so it is put back for later tests.
  ASSERT_EQ(chdir(old), 0);
}

TEST(Platform, DocumentKindByExtension) {
  struct {
    const char* path;
    int kind;
  } cases[] = {{"/a/b.pde", 1}, {"/a/B.PDE", 1}, {"a.pde.pde", 0}, {"x.pg6", 2}, {"x.PG3", 2},
               {"x.pg5.pg5", 0}, {"x.txt", 0},     {"", 0}};
  for (auto& c : cases) EXPECT_EQ(platform::document_kind(c.path), c.kind) << c.path;
  RecordingFrontend fe;
  EXPECT_EQ(platform::open_document("/tmp/run.pde"), 1);
  EXPECT_EQ(platform::open_document("/tmp/skip.doc"), 0);
  ASSERT_EQ(fe.jobs.size(), 1u);
  EXPECT_EQ(fe.jobs[0].second, 1);
}

TEST(Platform, SignalTexts) {
  EXPECT_STREQ(signal_text(SIGFPE), "Floating-Point Error");
  EXPECT_STREQ(signal_text(SIGBUS), "Memory Protection Fault");
  EXPECT_STREQ(signal_text(SIGSEGV), "Memory Protection Fault");
  EXPECT_STREQ(signal_text(SIGILL), "Unknown Signal");
  for (int i = 0; i < 1000; ++i) random_fault(0);  // rate 0 never raises
}

// A fault on a thread without a recovery point ends the process by that signal.
TEST(PlatformDeathTest, UnarmedFaultDiesBySignal) {
  // The threadsafe style runs the test binary again for the child instead of continuing from a
  // bare fork, which matters once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::set_signals();
        random_fault(256);
      },
      [](int status) { return WIFSIGNALED(status) && (WTERMSIG(status) == SIGSEGV || WTERMSIG(status) == SIGFPE); },
      "Fatal signal");
}

TEST(RtUtil, PowersAndBits) {
  EXPECT_EQ(pow10(0), 1.0);
  EXPECT_EQ(pow10(15), 1e15);
  EXPECT_DOUBLE_EQ(pow10(-3), 1e-3);
  EXPECT_EQ(pow2(20), 1048576.0);
  EXPECT_EQ(ipow(2, 10), 1024.0);
  EXPECT_EQ(ipow(2, -2), 0.25);
  EXPECT_EQ(ipow(0, -2), 1e300);
  // 1 / -1e-301 would be -1e301; the result is held at 1e300 in size and keeps its sign. A zero
  // base gives the same bound instead of infinity.
  EXPECT_EQ(ipow(-1e-301, -1), -1e300);
  EXPECT_EQ(pow2_checked(31), static_cast<int32_t>(0x80000000u));
  EXPECT_THROW(pow2_checked(32), rt_exception);
  uint32_t w[2] = {0, 0};
  bit_set(w, 0);
  // Bits count from the top of each word: 33 is word 33 / 32 = 1, bit 33 % 32 = 1, thus 0x80000000
  // >> 1 = 0x40000000.
  bit_set(w, 33);
  EXPECT_EQ(w[0], 0x80000000u);
  EXPECT_EQ(w[1], 0x40000000u);
  EXPECT_EQ(bit_test(w, 33), 1);
  bit_clear(w, 33);
  EXPECT_EQ(bit_test(w, 33), 0);
  EXPECT_EQ(bit_field(0xF0000000u, 0, 3), 0xFu);
  // Both ends count: bits 20 to 23 from the top are shifted down by 31 - 23 = 8, and 0xF00 >> 8 is
  // 0xF.
  EXPECT_EQ(bit_field(0x00000F00u, 20, 23), 0xFu);
  EXPECT_EQ(bit_reverse(1u), 0x80000000u);
  unsigned char b[4] = {1, 2, 3, 4};
  swap_bytes32(b, 1);
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(b[3], 1);
  // The bytes are now 4 3 2 1; swapping within two 16-bit units gives 3 4 1 2.
  swap_bytes16(b, 2);
  EXPECT_EQ(b[0], 3);
  int32_t arr[] = {9, 5, 7};
  // Positions count from 1, with 7 found at arr[2] under a count of 2, so 0 is free to mean not
  // found.
  EXPECT_EQ(find_int(arr, 7, 2), 2);
  EXPECT_EQ(find_int(arr, 8, 2), 0);
  EXPECT_EQ(maxf(1, 3, 2), 3);
  EXPECT_EQ(maxi(4, 3, 9), 9);
}

TEST(RtUtil, CharCopyAndCat) {
  char* c = charcopy(nullptr);
  EXPECT_STREQ(c, "");
  c = charcat(c, "ab");
  c = charcat(c, nullptr);
  c = charcat(c, "cd");
  EXPECT_STREQ(c, "abcd");
  std::free(c);
  char* d = charcat(nullptr, "x");
  EXPECT_STREQ(d, "x");
  std::free(d);
}

TEST(Platform, KeyPollPushesTheCharacterBack) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // A copy of the real stdin is kept so that its descriptor can be given back after the pipe has
  // stood in for it.
  int saved = dup(STDIN_FILENO);
  ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
  EXPECT_EQ(platform::key_waiting(), 0);
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  EXPECT_EQ(platform::key_waiting(), 1);
  EXPECT_EQ(std::getchar(), 'k');
  dup2(saved, STDIN_FILENO);
  close(saved);
  close(fds[0]);
  close(fds[1]);
  // stdin is shared by the whole program, so its end and error marks are cleared for the tests
  // that follow.
  std::clearerr(stdin);
}
