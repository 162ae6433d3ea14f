// Body of the GUI program: start-up, the file named on the command line, the main
// loop that serves the GUI and the engine's tasks, and shutdown.
#pragma once

// Returns the exit code: 0, or 99 when the named file does not exist under -M, -Q or -S,
// or 2 when a drawing named with -D under -S or -X could not be converted.
int mrvnmain(int argc, char** argv, const char* build_time, const char* build_date);
// Creates the toolkit's application, the main window and the About panel, and shows
// the agreement dialog when it has not been accepted; always 1.
int start_application(int& argc, char** argv);

class bstring;

namespace gui {
constexpr int kExitMissingFile = 99;
// A drawing converted under -S or -X: the program ends with exit code 0 (or 2 when
// the conversion failed).
constexpr int kExitConverted = -1;
constexpr int kExitConversionFailed = 2;
// Opens the file named on the command line as a job, started with the run flag
// (a drawing under -D is converted first); kExitConverted or the exit code when the
// program must end at once, else 0.
int open_named_file(bstring& name);
// The drawing named with -D converted into its script, which then opens as a run job.
int open_drawing(const bstring& name);
}  // namespace gui
