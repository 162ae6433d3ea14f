// Fuzz driver: the example scripts, mutated at random (numbers made extreme, lines
// dropped, doubled, swapped or cut short, characters and bytes changed, sections
// repeated or moved, names and lines made long, nesting made deep, selectors pushed to
// the edges of their ranges, dimensions mixed, words misspelt, numbers written with
// commas or units, quotes and comments left open), and now and then the data files they
// read, or the settings file, damaged too, run one by one through the console program
// under a time limit each. A run is clean when the program ends by itself without a
// sanitizer report, a signal or a trapped memory fault, a script error is told at its
// place, as a script error, and not followed by "--DONE--", and the settings file is
// left whole. Built and run by scripts/sanitize.sh.
//   fuzz_scripts PROGRAM EXAMPLES_FOLDER FINDINGS_FOLDER [INPUTS] [SECONDS] [SEED]
// Every error a run ends with goes to FINDINGS_FOLDER/messages.txt, a line a run.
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

#include "fuzz/mutator.h"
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

bool has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

// The line of the first error a run told, or nothing.
std::string first_error(const std::string& said) {
  const size_t at = said.find("***** ");
  if (at == std::string::npos) return "";
  return said.substr(at, said.find('\n', at) - at);
}

// Why a run that ended by itself is still faulty, or null.
const char* unsound_end(const std::string& said, const std::string& log) {
  // A script error at no place: the reader had no position to give.
  if (has(said, "***** Line 0 ") || has(said, " Col 0: ")) return "error without its place";
  // The solver's own "no unique solution" is an internal error by design.
  if (has(said, "An internal processing error") && !has(said, "Solver Failed.")) return "internal error";
  if (has(said, "-----Called from control::do_parse")) return "program error while reading the script";
  std::string failed = log;
  for (size_t at; (at = failed.find("***** Solver Failed to Converge!")) != std::string::npos;)
    failed.erase(at, 6);  // a time step the integrator retries
  if (has(failed, "***** ") && has(log, "--DONE--")) return "failed run ended --DONE--";
  return nullptr;
}

// Data files that example scripts write for others to read (TRANSFER files): made
// once by the unchanged writers, so that the readers run and their files can be damaged.
std::vector<fs::path> made_files(const std::string& program, const std::vector<fs::path>& scripts,
                                 const std::vector<fs::path>& companions, const TempFolder& into) {
  std::string all_text;
  for (const fs::path& s : scripts) all_text += read_file(s);
  std::vector<fs::path> made;
  for (const fs::path& s : scripts) {
    if (!has(read_file(s), "TRANSFER(")) continue;
    TempFolder home, work;
    for (const fs::path& c : companions) fs::copy_file(c, fs::path(work.path()) / c.filename());
    fs::copy_file(s, fs::path(work.path()) / s.filename());
    run_program(program, {"-S", s.stem().string()}, home.path(), work.path(), {}, false, 120);
    for (const fs::directory_entry& e : fs::directory_iterator(work.path())) {
      const std::string name = e.path().filename().string();
      const bool given = std::any_of(companions.begin(), companions.end(),
                                     [&](const fs::path& c) { return c.filename() == name; });
      if (given || !has(all_text, ("'" + name + "'").c_str()) || fs::exists(fs::path(into.path()) / name)) continue;
      fs::copy_file(e.path(), fs::path(into.path()) / name);
      made.push_back(fs::path(into.path()) / name);
    }
  }
  return made;
}

// A user's settings file with every chapter that holds numbers, to be damaged.
const char* const kSettings =
    "[EULA]\n[STATUSFONT] 12 75 0 \"Helvetica\"\n[EDITFONT] 11 50 0 \"Courier\"\n"
    "[EDITCOLORS]\n  0 0 255\n  0 128 0\n  128 0 0\n  64 64 64\n[THREADS] 2\n[WINDOW] 10 20 800 600\n"
    "[COLORS] 2 1 2 3 4 5 6\n[OLD] 1 \"kept\"\n[DIR] \"/tmp\"\n";

// The settings file the run leaves is the one it was given (a run that changes no
// setting leaves the file alone, damaged or not) or one the program wrote whole:
// chapters, one a line.
bool settings_whole(const std::string& text, const std::string& given) {
  return text == given || text.empty() || (text[0] == '[' && text.back() == '\n');
}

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
  TempFolder made;
  for (const fs::path& m : made_files(program, scripts, companions, made)) companions.push_back(m);
  std::ofstream messages(findings / "messages.txt", std::ios::binary | std::ios::app);

  fuzz::mutator mutate(seed);
  int clean = 0, faults = 0, timeouts = 0;
  // The limit the runs really get: a sanitized driver gives its sanitized program more.
  const int limit = sanitized_seconds(seconds);
  for (int n = 1; n <= inputs; ++n) {
    const fs::path& source = scripts[static_cast<size_t>(n - 1) % scripts.size()];
    const std::string text = mutate.mutate(read_file(source));
    TempFolder home, work;
    // The files scripts include or read lie beside them; one the script names is damaged
    // now and then (an included script as a script, a data file as data).
    std::vector<std::pair<std::string, std::string>> damaged;
    for (const fs::path& c : companions) {
      const std::string name = c.filename().string();
      if (has(text, name.c_str()) && mutate.pick(3) == 0) {
        const std::string old = read_file(c);
        damaged.emplace_back(name, c.extension() == ".inc" ? mutate.mutate(old) : mutate.mutate_data(old));
        work.write(name, damaged.back().second);
      } else {
        fs::copy_file(c, fs::path(work.path()) / name);
      }
    }
    work.write("fuzz.pde", text);
    std::string settings;
    if (mutate.pick(6) == 0) {
      settings = mutate.mutate_data(kSettings);
      fs::create_directories(fs::path(home.path()) / "morvane6user");
      home.write("morvane6user/morvane6.ini", settings);
    }
    const auto start = std::chrono::steady_clock::now();
    program_run r = run_program(program, {"-S", "fuzz"}, home.path(), work.path(), {}, false, seconds);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string said = r.output + r.errors;
    const std::string log = work.read("fuzz.log");
    const char* fault = nullptr;
    if (has(said, "Sanitizer") || has(said, "runtime error:")) fault = "sanitizer report";
    else if (has(said, "Memory Protection Fault")) fault = "memory fault";
    else if (has(said, "terminate called") || has(said, "Unknown Signal")) fault = "abnormal end";
    else if (r.exit_code < 0 && took < limit) fault = "killed by a signal";
    else if (r.exit_code == 126 || r.exit_code == 127) fault = "not started";
    else if (r.exit_code >= 0) fault = unsound_end(said, log);
    if (!fault && r.exit_code >= 0 && !settings_whole(home.read("morvane6user/morvane6.ini"), settings))
      fault = "settings file left damaged";
    const std::string error = first_error(said);
    // The script as run, with the data files damaged for it.
    auto keep = [&](const std::string& name) {
      std::ofstream(findings / (name + ".pde"), std::ios::binary) << text;
      for (const auto& [file, bytes] : damaged) std::ofstream(findings / (name + "." + file), std::ios::binary) << bytes;
      if (!settings.empty()) std::ofstream(findings / (name + ".morvane6.ini"), std::ios::binary) << settings;
    };
    if (!error.empty()) messages << n << " " << source.filename().string() << ": " << error.substr(0, 300) << "\n";
    if (fault) {
      ++faults;
      const std::string name = "finding_" + std::to_string(n);
      keep(name);
      std::ofstream(findings / (name + ".txt"), std::ios::binary) << source.filename().string() << ": " << fault
                                                                  << "\n" << said;
      std::printf("input %d (%s): %s\n", n, source.filename().c_str(), fault);
    } else if (r.exit_code < 0) {
      // Still running at the limit: slow, not faulty, but kept so a hang can be told
      // from a slow run by running it again without a limit.
      ++timeouts;
      keep("slow_" + std::to_string(n));
      std::printf("input %d (%s): over %d s\n", n, source.filename().c_str(), limit);
    } else if (!error.empty() && !has(error, "***** Line ")) {
      // An error of the run rather than of the reading: sound or not, it is told at no
      // line, so it is kept for a look whether the script could have been blamed.
      ++clean;
      keep("unplaced_" + std::to_string(n));
    } else {
      ++clean;
    }
    std::fflush(stdout);
  }
  std::printf("fuzz: %d inputs, %d clean, %d faulty, %d over %d s\n", inputs, clean, faults, timeouts, limit);
  return faults == 0 ? 0 : 1;
}
