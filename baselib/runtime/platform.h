// Operating-system services: fatal-signal recovery, folders, key poll, document dispatch.
//
// Platform decisions: a thread arms its recovery point (sigsetjmp; after the
// jump back the thread's signal mask is restored, so the signal is unblocked
// again) around work that may fault; a fatal signal on a thread without an armed point logs the traceback, restores the default action and
// re-raises. The application folder is the folder of the running executable.
// There is no open-documents Apple Event here: open_document is the dispatch by
// extension that the GUI program calls from its toolkit's file-open event.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

void set_signals();
void unset_signals();
// Gives the calling thread an alternate signal stack of its own, once, freed
// when the thread ends: without one a stack overflow leaves the fatal-signal
// handler no stack to run on. Every thread calls it before it arms a recovery point.
void use_signal_stack();
int app_dir(char* buffer, size_t size);
void home_dir(char* buffer, size_t size);
void user_dir(char* buffer, size_t size, const char* folder);
int current_dir(char* buffer, size_t size);
int file_exists(const char* path);
int key_waiting();
void empty_hook();
void startup_hook();

// Kind of job a file opens from the desktop: 1 run job (.pde), 2 view job
// (.pg6-.pg3), 0 none. The extension counts only where its first occurrence,
// ignoring case, is at the very end of the path.
int document_kind(const char* path);
// Opens the file as a job through the front end; returns the job kind or 0.
int open_document(const char* path);

// Folder texts end with "/" unless empty.
std::string with_slash(std::string folder);

}  // namespace platform

const char* signal_text(int signal_number);
void random_fault(int rate);
