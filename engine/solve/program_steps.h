// What the bodies of the console and the GUI program share: the process-wide start-up
// before the command line is read, the reading of the command line and the settings,
// the completion of the named file's extension, the report of an exception that
// reaches the main loop, and the shutdown.
#pragma once
#include "baselib/runtime/bstring.h"

namespace program_steps {

// The start-up log, palettes, identity, signal handlers, random seed and the tables
// every thread reads; console marks the console program's identity.
void prepare(const char* build_time, const char* build_date, bool console);
// Reads the switches and the named file off the command line, then the settings; a
// thread count given on the command line is kept in the settings.
void read_command_line(bstring& file, int argc, char** argv);
// Appends ".dxf", ".pg6" or ".pde" by the DXF, view and file flags unless the name
// already ends in such an extension (letter case aside).
void complete_extension(bstring& name);
// The name named no file: "File '%s' Does not exist!" through the front end.
void report_missing(const bstring& name);
// "File '%s' is a plot file (or, with -D, a drawing), not a script ...": the console
// runs scripts only.
void report_not_script(const bstring& name);
// An exception reached the main loop: the traceback on standard output and an error box.
void report_main_loop_exception();
// The exit code of a program whose named file does not exist.
constexpr int kExitMissingFile = 99;
// Writes the settings file when the program ends for a missing file or changed a
// setting, closes the start-up log; returns the exit code.
int shutdown(int exit_code);

}  // namespace program_steps
