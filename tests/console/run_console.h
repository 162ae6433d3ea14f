// Test helper: runs morvane6c as a process in a folder, with a HOME of its own and
// standard input read from a text; gives its exit code and standard output.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_folder.h"

struct console_run {
  int exit_code = -1;
  std::string output;
  std::string errors;
};

inline console_run run_morvane6c(const std::vector<std::string>& args, const std::string& home,
                                 const std::string& folder, const std::string& input = "") {
  TempFolder io;
  std::string in_path = io.write("stdin", input);
  std::string out_path = io.file("stdout");
  std::string err_path = io.file("stderr");
  // Everything the child needs is made before the fork.
  std::vector<std::string> words{MORVANE6C};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string home_var = "HOME=" + home;
  std::string path_var = "PATH=/usr/bin:/bin";
  char* envp[] = {home_var.data(), path_var.data(), nullptr};

  pid_t pid = fork();
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(argv[0], argv.data(), envp);
    _exit(127);
  }
  console_run r;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  r.output = io.read("stdout");
  r.errors = io.read("stderr");
  return r;
}
