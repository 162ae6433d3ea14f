// Standard output of the console program: a console that goes away (a closed pipe, a
// pager quit early, a dropped session) ends the output, never the run.
#pragma once

namespace console_out {

// Makes standard output write through a guard: the first write that fails ends every
// later write to it, which then succeeds without a word. Called once, before anything
// is written to standard output.
void guard_stdout();

// Why the console was lost (the failed write's errno); 0 while it takes the output.
int lost();

}  // namespace console_out
