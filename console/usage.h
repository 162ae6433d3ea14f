// The console program's usage text: what --help prints, and what follows the message
// of a command line that names no script.
#pragma once

#include <cstdio>

namespace console {
// True for a command line that asks only for the usage text (-h or --help).
bool asks_for_help(int argc, char** argv);
void print_usage(std::FILE* out);
}  // namespace console
