// Body of the console program: start-up, the script named on the command line, the
// task loop that serves the solver threads, and shutdown.
#pragma once

// Returns the exit code: 0, also after a failed run; 99 when the file named on the
// command line does not exist or is a plot file, which the console does not run.
int mrvnmain(int argc, char** argv, const char* build_time, const char* build_date);

namespace console {
constexpr int kExitMissingFile = 99;
}  // namespace console
