// Fuzz driver: the example scripts, mutated at random (numbers made extreme, lines
// dropped, doubled or swapped, characters changed, the text cut short), run one by one
// through the console program under a time limit each. A run is clean when the
// program ends by itself without a sanitizer report, a signal or a trapped memory
// fault; a script error is a clean answer. Built and run by scripts/sanitize.sh only.
//   fuzz_scripts PROGRAM EXAMPLES_FOLDER FINDINGS_FOLDER [INPUTS] [SECONDS] [SEED]
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Values that have broken programs of this kind before.
const char* const kExtremes[] = {"0",     "-1",       "1e308", "-1.797e308", "(0/0)", "1e400",   "65536",
                                 "1e-300", "2147483648", "360000", "1e200",   "-0",    "1e-9",    "4"};
const char* const kWords[] = {"SELECT ORDER=4", "SELECT ngrid=0", "ARC(CENTER=0,0) ANGLE=", "LINE TO (0, 0)",
                              "TO CLOSE",       "REGION 2",       "VALUE(u) = 1/0",          "#INCLUDE '.'",
                              "END",            "TIME 1 TO 0",    "ERRLIM = 0",              "FEATURE"};

class mutator {
 public:
  explicit mutator(unsigned seed) : random_(seed) {}

  std::string mutate(const std::string& text) {
    std::vector<std::string> lines = split_lines(text);
    const int count = 1 + pick(3);
    for (int k = 0; k < count && !lines.empty(); ++k) {
      std::string& line = lines[static_cast<size_t>(pick(static_cast<int>(lines.size())))];
      switch (pick(8)) {
        case 0:
          extreme_number(line);
          break;
        case 1:
          lines.erase(lines.begin() + pick(static_cast<int>(lines.size())));
          break;
        case 2: {
          const std::string copy = line;  // the insertion may move the line
          lines.insert(lines.begin() + pick(static_cast<int>(lines.size())), copy);
          break;
        }
        case 3: {
          const size_t a = static_cast<size_t>(pick(static_cast<int>(lines.size())));
          const size_t b = static_cast<size_t>(pick(static_cast<int>(lines.size())));
          std::swap(lines[a], lines[b]);
          break;
        }
        case 4:
          if (!line.empty())
            line[static_cast<size_t>(pick(static_cast<int>(line.size())))] = "(),=:'{}0-+*/^e."[pick(16)];
          break;
        case 5:
          line += std::string(" ") + kWords[pick(static_cast<int>(std::size(kWords)))];
          break;
        case 6:
          lines.resize(static_cast<size_t>(pick(static_cast<int>(lines.size())) + 1));
          break;
        default:
          extreme_number(line);
          extreme_number(line);
          break;
      }
    }
    return join_lines(lines);
  }

 private:
  int pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random_); }

  // Replaces one number of the line by an extreme value.
  void extreme_number(std::string& line) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < line.size(); ++i)
      if (std::isdigit(static_cast<unsigned char>(line[i])) &&
          (i == 0 || (!std::isalnum(static_cast<unsigned char>(line[i - 1])) && line[i - 1] != '.')))
        starts.push_back(i);
    if (starts.empty()) return;
    const size_t at = starts[static_cast<size_t>(pick(static_cast<int>(starts.size())))];
    size_t end = at;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '.')) ++end;
    line.replace(at, end - at, kExtremes[pick(static_cast<int>(std::size(kExtremes)))]);
  }

  std::mt19937 random_;
};

bool has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PROGRAM EXAMPLES_FOLDER FINDINGS_FOLDER [INPUTS] [SECONDS] [SEED]\n", argv[0]);
    return 2;
  }
  // Each run starts in a folder of its own: a program named relative to here would not
  // be found there, and every run would end at once as if clean.
  const std::string program = fs::absolute(argv[1]).string();
  if (access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "no program to run at %s\n", program.c_str());
    return 2;
  }
  const fs::path examples = argv[2];
  const fs::path findings = argv[3];
  const int inputs = argc > 4 ? std::atoi(argv[4]) : 100;
  const int seconds = argc > 5 ? std::atoi(argv[5]) : 20;
  const unsigned seed = argc > 6 ? static_cast<unsigned>(std::strtoul(argv[6], nullptr, 10)) : 48u;

  std::vector<fs::path> scripts, companions;
  for (const fs::directory_entry& e : fs::directory_iterator(examples)) {
    if (!e.is_regular_file()) continue;
    (e.path().extension() == ".pde" ? scripts : companions).push_back(e.path());
  }
  std::sort(scripts.begin(), scripts.end());
  if (scripts.empty()) {
    std::fprintf(stderr, "no scripts in %s\n", examples.c_str());
    return 2;
  }
  fs::create_directories(findings);

  mutator mutate(seed);
  int clean = 0, faults = 0, timeouts = 0;
  // The limit the runs really get: a sanitized driver gives its sanitized program more.
  const int limit = sanitized_seconds(seconds);
  for (int n = 1; n <= inputs; ++n) {
    const fs::path& source = scripts[static_cast<size_t>(n - 1) % scripts.size()];
    const std::string text = mutate.mutate(read_file(source));
    TempFolder home, work;
    // The files scripts include or read lie beside them.
    for (const fs::path& c : companions) fs::copy_file(c, fs::path(work.path()) / c.filename());
    work.write("fuzz.pde", text);
    const auto start = std::chrono::steady_clock::now();
    program_run r = run_program(program, {"-S", "fuzz"}, home.path(), work.path(), {}, false, seconds);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string said = r.output + r.errors;
    const char* fault = nullptr;
    if (has(said, "Sanitizer") || has(said, "runtime error:")) fault = "sanitizer report";
    else if (has(said, "Memory Protection Fault")) fault = "memory fault";
    else if (has(said, "terminate called") || has(said, "Unknown Signal")) fault = "abnormal end";
    else if (r.exit_code < 0 && took < limit) fault = "killed by a signal";
    else if (r.exit_code == 126 || r.exit_code == 127) fault = "not started";
    if (fault) {
      ++faults;
      const std::string name = "finding_" + std::to_string(n);
      std::ofstream(findings / (name + ".pde"), std::ios::binary) << text;
      std::ofstream(findings / (name + ".txt"), std::ios::binary) << source.filename().string() << ": " << fault
                                                                  << "\n" << said;
      std::printf("input %d (%s): %s\n", n, source.filename().c_str(), fault);
    } else if (r.exit_code < 0) {
      // Still running at the limit: slow, not faulty, but kept so a hang can be told
      // from a slow run by running it again without a limit.
      ++timeouts;
      std::ofstream(findings / ("slow_" + std::to_string(n) + ".pde"), std::ios::binary) << text;
      std::printf("input %d (%s): over %d s\n", n, source.filename().c_str(), limit);
    } else {
      ++clean;
    }
    std::fflush(stdout);
  }
  std::printf("fuzz: %d inputs, %d clean, %d faulty, %d over %d s\n", inputs, clean, faults, timeouts, limit);
  return faults == 0 ? 0 : 1;
}
