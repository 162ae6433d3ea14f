// The console program's usage text.
#include "console/usage.h"

#include <cstring>

namespace console {

// Matches just a lone argument, compared whole and with case: argc is 2 when one word follows the
// program name. "morvane6c -h script" has argc 3 and is not taken as a request for help.
bool asks_for_help(int argc, char** argv) {
  if (argc != 2) return false;
  return std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "-?") == 0;
}

// Writes the whole text in one call to the stream the caller chose, and leaves that stream open
// for the caller's further use.
void print_usage(std::FILE* out) {
  std::fputs(
      "Usage: morvane6c [switches] script[.pde]\n"
      "\n"
      "Runs the script and writes its results beside it, named after it: script.log (the\n"
      "problem log, ending \"--DONE--\" when the run came to its end), script.dbg (the trace\n"
      "log), script.pg6 (the plot file, opened again by Morvane6), the print files\n"
      "script.pNN, script.eig for an eigenvalue run, and the exports the PLOTS ask for.\n"
      "\n"
      "Switches:\n"
      "  -S      silent: answer every question with its default, exit when done\n"
      "  -P      read and check the script only\n"
      "  -T<n>   use n worker threads (saved as the count of later runs)\n"
      "  -B<n>   inject random faults with a chance of n in 256 (for testing)\n"
      "  -h, --help  show this text\n"
      "\n"
      "Exit codes: 0 when every run came to its end; 2 when a run did not (a script error,\n"
      "a failed run, a run stopped by the user: the log's last lines say which); 99 when\n"
      "the named file does not exist or is not a script.\n"
      "\n"
      "Settings and the start-up log are in ~/morvane6user/. The user's guide is\n"
      "docs/index.md in the program's source folder (also the Help of Morvane6).\n",
      out);
  // Without the flush the text could sit in the stream's buffer and appear after later output
  // written through another stream.
  std::fflush(out);
}

}  // namespace console
