// Program entry hand-over, command-line parsing, identity strings and start-up services.
#include "baselib/runtime/program.h"

#include <malloc.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/frontend.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

int option_fault_rate = 0;
bool option_dxf = false;
bool option_run = false;
bool option_html = false;
bool option_minimized = false;
bool option_parse_only = false;
bool option_open = false;
bool option_silent = false;
bool dialog_silent = false;
bool option_view = false;
bool option_exit_when_done = false;
int option_threads = 0;

bstring product_name;
bstring product_version;
bstring product_title;
bstring platform_text;
bstring version_copy;
bstring version_banner;
bstring script_extension;
bstring dxf_extension;
bstring plot_extension_3;
bstring plot_extension_4;
bstring plot_extension_5;
bstring plot_extension_6;
bstring log_extension;
int16_t major_version = 0;

namespace {
bool console_presets = false;

// Reads the switch's value as a whole number. A value that is no number, or one
// past what the setting holds, changes nothing and says so: read as it came, a
// count of 99999999999 became 1215752191 workers and went into the settings file.
void read_number(const char* arg, int& target) {
  const char* text = arg + 2;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  bool whole = end != text && *end == 0 && !std::isspace(static_cast<unsigned char>(*text));
  if (whole && errno == 0 && v >= INT_MIN && v <= INT_MAX) {
    target = static_cast<int>(v);
    return;
  }
  std::string message = "Invalid Switch Value '" + std::string(arg) + "': a whole number is wanted";
  frontend().errormsg(product_name.c_str(), message.c_str());
}
}  // namespace

namespace morvane {

void preset_console_flags() { console_presets = true; }

int get_params(bstring& file, int argc, char** argv) {
  TRACE("morvane::get_params");
  option_run = option_html = option_minimized = option_parse_only = false;
  option_open = option_silent = dialog_silent = option_view = option_exit_when_done = false;
  if (console_presets) option_run = option_exit_when_done = option_minimized = true;
  file.resize(0);
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!arg) continue;
    if (arg[0] == '-') {
      if (arg[1] == 0) continue;  // a lone minus sign
      const char* value = arg + 2;
      switch (std::toupper(static_cast<unsigned char>(arg[1]))) {
        case 'B': read_number(arg, option_fault_rate); break;
        case 'D': option_dxf = true; break;
        case 'E': option_run = false; break;
        case 'H': option_html = true; break;
        case 'M': option_minimized = true; break;
        case 'P':
          if (*value == 0) option_parse_only = true;
          break;
        case 'Q': option_minimized = option_run = option_exit_when_done = true; break;
        case 'R': option_open = option_run = true; break;
        case 'S':
          option_minimized = option_run = option_exit_when_done = dialog_silent = option_silent = true;
          break;
        case 'T': read_number(arg, option_threads); break;
        case 'V': option_view = true; break;
        case 'X': option_exit_when_done = true; break;
        default: frontend().errormsg(product_name.c_str(), "Invalid Switch"); break;
      }
      continue;
    }
    file.assign(arg, 0);
    option_open = true;
    if (names_plot_file(file)) option_view = true;
  }
  return file.len;
}

}  // namespace morvane

bool has_extension(const bstring& name, const char* ext) {
  int n = static_cast<int>(std::strlen(ext));
  if (name.length() < n) return false;
  for (int i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.length() - n + i])) != ext[i]) return false;
  return true;
}

bool names_plot_file(const bstring& name) {
  // The file's own name only: a script in a folder "runs.pg6" is a script.
  std::string own(name.c_str());
  const size_t slash = own.find_last_of('/');
  if (slash != std::string::npos) own.erase(0, slash + 1);
  for (char& c : own) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* ext : {".pg6", ".pg5", ".pg4", ".pg3", ".pgx"})
    if (own.find(ext) != std::string::npos) return true;
  return false;
}

void set_program_identity(const char* build_time, const char* build_date, bool console) {
  major_version = 6;
  product_version.assign(console ? "6.50n" : "6.50");
  product_name.assign("Morvane");
  script_extension.assign(".pde");
  dxf_extension.assign(".dxf");
  plot_extension_3.assign(".pg3");
  plot_extension_4.assign(".pg4");
  plot_extension_5.assign(".pg5");
  plot_extension_6.assign(".pg6");
  log_extension.assign(".log");
  product_title.concat(product_name.c_str(), " ", product_version.c_str());
  platform_text.concat(" ", kPlatformName, "  ", build_time, "  ", build_date);
  product_version.append("/").append(kPlatformName);
  version_copy.assign(product_version);
  version_banner.concat(product_name.c_str(), " Version ", product_version.c_str(), "  ", build_time, " ");
  version_banner.append(build_date);
}

void format_hms(bstring& out, long seconds) {
  char t[64];
  long h = seconds / 3600;
  long m = (seconds / 60) % 60;
  long s = seconds % 60;
  if (h > 0)
    std::snprintf(t, sizeof t, "%ld:%02ld:%02ld", h, m, s);
  else
    std::snprintf(t, sizeof t, "%ld:%02ld", m, s);
  out.assign(t, 0);
}

void fp_precision() {
  for (int k = 20; k <= 64; ++k) {
    volatile double x = 1.0 / pow2(static_cast<uint16_t>(k));
    volatile double y = x + 1.0;
    volatile double z = y - 1.0;
    if (z != x) {
      std::fprintf(log_stream, "FP precision=%g\n", 2 * x);
      return;
    }
  }
}

int run_program(int argc, char** argv, program_body body, const char* build_time, const char* build_date) {
  // Every thread shares the one malloc arena. A thread's own arena is made on its first
  // allocation; near a memory limit (ulimit -v) the arena's mapping is refused, and the
  // refused thread asks again at each later allocation: a run then spent most of its
  // time in refused maps. The workers allocate nothing per item, so sharing costs little.
  mallopt(M_ARENA_MAX, 1);
  gui_thread_slot = 0;
  static const char* const kMain = "MAIN";
  TBtable* t = thread_trace();
  if (t) t->enter(kMain);  // never left
  return body(argc, argv, build_time, build_date);
}
