// Per-thread records and the program-wide thread table of 100 slots.
#pragma once
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdio>

class TBtable;
class mrvnTLS;
struct dmworkspace;
struct dnurbworkspace;

struct threadrec {
  static constexpr int kMessageSize = 1024;

  threadrec(FILE* out, FILE* err, TBtable* trace, int slot);
  ~threadrec();
  threadrec(const threadrec&) = delete;
  threadrec& operator=(const threadrec&) = delete;

  int32_t slot;
  FILE* out;
  FILE* err;
  char* message;
  TBtable* trace;
  int64_t allocated_bytes;
  mrvnTLS* engine = nullptr;
  dmworkspace* matrix_work = nullptr;
  dnurbworkspace* nurbs_work = nullptr;
  // Signal recovery point; a fatal signal jumps here only while it is armed.
  // A thread gives itself an alternate signal stack (platform::use_signal_stack)
  // before it arms the point.
  sigjmp_buf recovery;
  volatile sig_atomic_t recovery_armed = 0;
  volatile sig_atomic_t last_signal = 0;
};

constexpr int kThreadSlots = 100;

// Stream of the start-up log (standard output until the program body opens it).
extern FILE* log_stream;
// Makes the stream the start-up log and the GUI thread's two log streams.
void set_log_stream(FILE* stream);
// Slot of the GUI thread; main sets it to 0.
extern int gui_thread_slot;

// The calling thread's record, found once per thread and then remembered. A
// thread that no BThread started gets a record, trace stack and slot of its
// own on first use, released when it ends (outside the table when every slot
// is taken, with slot -1).
// constinit: no dynamic initialisation, so a read is a plain TLS load with no
// per-call check for an initialiser in another unit.
extern thread_local constinit threadrec* tls_thread_record;
threadrec* thread_record_lookup();
inline threadrec* thread_record() {
  threadrec* r = tls_thread_record;
  return r ? r : thread_record_lookup();
}
// The record the calling thread already has, or null; makes none, so that a
// signal handler may call it.
threadrec* existing_thread_record();
// The calling thread's output log; standard output when it has none.
inline FILE* thread_out() {
  threadrec* r = thread_record();
  return r && r->out ? r->out : stdout;
}
int current_thread_slot();
int is_current_thread(int slot);
int64_t thread_memory_kb(int64_t* values, int n);
int thread_count();

// Adds (or with a negative value subtracts) bytes on the calling thread's account.
inline void account_bytes(int64_t bytes);

// Work areas that the numerics make per thread on first use register how they
// are freed; a BThread runs these on itself when its body returns, so that no
// work area outlives its thread.
using thread_exit_hook = void (*)();
void add_thread_exit_hook(thread_exit_hook hook);
void run_thread_exit_hooks();

// Thread-table maintenance for BThread, whose callers hold the "Bthread" lock,
// and for the records made on first use.
namespace thread_table {
int take_slot();                  // lowest free slot, marked as being constructed
int try_take_slot();              // the same, or -1 when every slot is taken
void bind(int slot, threadrec* rec);
void set_running(int slot);       // records the calling thread's id for the slot
// The slot's thread has ended: the slot stays taken, but its id, which the
// system may give to a new thread, no longer names it.
void set_ended(int slot);
void release(int slot);
threadrec* record_at(int slot);
}  // namespace thread_table

inline void account_bytes(int64_t bytes) {
  threadrec* r = thread_record();
  if (r) r->allocated_bytes += bytes;
}
