// Temporaries that outputs are being written under, and the handlers that remove them
// when the program is ended by an interrupt, a hang-up or a termination.
#pragma once

namespace unfinished_files {

// Notes a temporary now being written. A name too long for the list, or one more than
// it holds, is only left behind by an interrupt.
void add(const char* path);
// The temporary took its name or was removed: an interrupt leaves it alone.
void done(const char* path);
// Installs the handlers of SIGINT, SIGTERM and SIGHUP, except for a signal the
// program was started to ignore (a background job's SIGINT, nohup's SIGHUP): they
// remove every noted temporary, then end the program by the signal as before. The
// last words, when given, are said first, on a thread of their own (they may take
// locks and write files, which a handler may not).
void remove_on_interrupt(void (*last_words)(int signal) = nullptr);

}  // namespace unfinished_files
