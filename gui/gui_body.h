// Body of the GUI program: start-up, the file named on the command line, the main
// loop that serves the GUI and the engine's tasks, and shutdown.
#pragma once

// Returns the exit code: 0, or 99 when the named file does not exist under -M, -Q or -S.
int mrvnmain(int argc, char** argv, const char* build_time, const char* build_date);
// Creates the toolkit's application, the main window and the About panel, and shows
// the agreement dialog when it has not been accepted; always 1.
int start_application(int& argc, char** argv);

class bstring;

namespace gui {
constexpr int kExitMissingFile = 99;
// Opens the file named on the command line as a job, started with the run flag;
// the exit code when the program must end at once, else 0.
int open_named_file(bstring& name);
}  // namespace gui
