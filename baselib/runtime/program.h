// Program entry, command-line flags and parser, identity strings and small start-up services.
#pragma once
#include <cstdint>

#include "baselib/runtime/bstring.h"

// Command-line flags, program-wide.
extern int option_fault_rate;
extern bool option_dxf;
extern bool option_run;
extern bool option_html;
extern bool option_minimized;
extern bool option_parse_only;
extern bool option_open;
extern bool option_silent;
extern bool dialog_silent;
extern bool option_view;
extern bool option_exit_when_done;
extern int option_threads;

// Identity strings.
extern bstring product_name;
extern bstring product_version;
extern bstring product_title;
extern bstring platform_text;
extern bstring version_copy;
extern bstring version_banner;
extern bstring script_extension;
extern bstring dxf_extension;
extern bstring plot_extension_3;
extern bstring plot_extension_4;
extern bstring plot_extension_5;
extern bstring plot_extension_6;
extern bstring log_extension;
extern int16_t major_version;

// Name of the platform the program runs on, as it appears in the identity strings.
constexpr const char* kPlatformName = "Linux";

// True when the name ends in the extension (given in lower case), letter case aside.
bool has_extension(const bstring& name, const char* ext);
// Whether the file's own name (not the folders above it), lower-cased, holds a plot
// file's extension anywhere: "results.PG5.txt" is a stored plot file.
bool names_plot_file(const bstring& name);

namespace morvane {
// Fills the flags and the file name from the command line; returns the name's length.
int get_params(bstring& file, int argc, char** argv);
// The console program starts with its run, exit-when-done and minimise flags set.
void preset_console_flags();
}  // namespace morvane

// console: appends "n" to the version, as the console program's identity.
void set_program_identity(const char* build_time, const char* build_date, bool console = false);
void format_hms(bstring& out, long seconds);
void fp_precision();

// Body of a program: (argc, argv, build time, build date) -> exit code.
using program_body = int (*)(int argc, char** argv, const char* build_time, const char* build_date);
// What main does: keeps every thread on one malloc arena, marks the GUI thread, enters
// "MAIN" and hands over to the body.
int run_program(int argc, char** argv, program_body body, const char* build_time, const char* build_date);
