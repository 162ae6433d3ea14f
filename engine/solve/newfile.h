// The template of a new script.
#pragma once
#include <cstdio>

namespace control {
// Writes the template; false when a line could not be written.
bool build_newfile(FILE* f);
}  // namespace control
