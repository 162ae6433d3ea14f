// The parse stage of a run: the script read into the problem record.
#pragma once

class pderec;

namespace control {

// Run states the stage returns.
constexpr int kStateGridGen = 5;
constexpr int kStateCantOpen = 12;

// Makes the record's parse object when it has none, opens the script at `path`,
// sets the defaults, hides LAMBDA, MODE and CELL_SIZE, opens the global scope, reads
// the settings' presets ahead of the script and parses it, END required. Returns
// kStateGridGen after the parse; a script error leaves as a parse error (kind 100).
// A script that cannot be opened is reported ("Can't Open File: ") unless the run
// belongs to a batch or runs silently, and gives kStateCantOpen.
int parse_file(pderec* problem, const char* path);

}  // namespace control
