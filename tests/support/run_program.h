// Test helper: runs one of our programs as a process in a folder, with a HOME of its
// own and nothing on standard input; gives its exit code and what it printed.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

struct program_run {
  int exit_code = -1;  // stays -1 when the program was killed or died of a signal
  std::string output;
  std::string errors;  // empty when the errors go to the output
};

// A sanitized program runs several times slower (ThreadSanitizer most), so its limit
// grows with it: a hang still fails, a slow but sound run does not.
inline int sanitized_seconds(int seconds) {
#if defined(__SANITIZE_THREAD__)
  return seconds * 10;
#elif defined(__SANITIZE_ADDRESS__)
  return seconds * 4;
#else
  return seconds;
#endif
}

// The environment is HOME, a plain PATH and the extra entries ("NAME=value"); a
// run that does not end within the limit is killed, so a hang fails a test only.
inline program_run run_program(const std::string& program, const std::vector<std::string>& args,
                               const std::string& home, const std::string& folder,
                               const std::vector<std::string>& extra_env = {}, bool errors_to_output = false,
                               int seconds = 60) {
  TempFolder io;
  std::string out_path = io.file("stdout");
  std::string err_path = io.file("stderr");
  // Everything the child needs is made before the fork.
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars{"HOME=" + home, "PATH=/usr/bin:/bin"};
  // A sanitizer build hands its options (suppressions among them) on to the program.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) vars.push_back(std::string(name) + "=" + value);
  vars.insert(vars.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = errors_to_output ? out : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  program_run r;
  if (pid < 0) return r;
  int status = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(sanitized_seconds(seconds));
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  r.output = io.read("stdout");
  if (!errors_to_output) r.errors = io.read("stderr");
  return r;
}

