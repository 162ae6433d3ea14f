// Body of the console program: start-up, the script named on the command line, the
// task loop that serves the solver threads, and shutdown.
#pragma once

// Returns the exit code: 0 when every run ended as asked; 2 when a run (or an entry of
// a batch) ended short of that, by a script error, a failure or a stop; 3 when every
// run came to its end but some solution did not converge; 99 when the file named on
// the command line does not exist or is a plot file, which the console does not run.
int mrvnmain(int argc, char** argv, const char* build_time, const char* build_date);

namespace console {
// Apart from the 1 a sanitized program ends with on a leak or a fault.
constexpr int kExitRunFailed = 2;
constexpr int kExitNotConverged = 3;
constexpr int kExitMissingFile = 99;
}  // namespace console
