// Whole runs of a program for benchmarks: a fresh folder that is also the run's HOME,
// the program started there with no input and its output thrown away, its CPU time.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace bench_runs {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder made for the runs of one benchmark and removed with everything in it.
class run_folder {
 public:
  explicit run_folder(const char* prefix) {
    std::string base = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    path_ = mkdtemp(base.data()) ? base : std::string();
  }
  ~run_folder() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  run_folder(const run_folder&) = delete;
  run_folder& operator=(const run_folder&) = delete;
  const std::string& path() const { return path_; }
  bool ok() const { return !path_.empty(); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(path_ + "/" + name) << text; }

 private:
  std::string path_;
};

// What one run took: its exit status and the user plus system CPU seconds of the program.
struct run_result {
  int status = 0;
  double cpu_seconds = 0;
};

// Runs `program` with `args` in the folder, which is also its HOME, standard input and
// output on /dev/null; waits for it.
inline run_result run_in(const run_folder& folder, const std::string& program, std::initializer_list<std::string> args) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string home_var = "HOME=" + folder.path();
  char* envp[] = {home_var.data(), nullptr};
  run_result out;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    dup2(null, 0);
    dup2(null, 1);
    execve(argv[0], argv.data(), envp);
    _exit(127);
  }
  rusage use{};
  wait4(pid, &out.status, 0, &use);
  out.cpu_seconds = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                    1e-6 * static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
  return out;
}

}  // namespace bench_runs
