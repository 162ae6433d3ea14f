// Thread table: the record of each slot, lookup of the calling thread's record.
#include "baselib/runtime/threadrec.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/trace.h"

FILE* log_stream = stdout;
int gui_thread_slot = 0;

namespace {

constexpr uint64_t kConstructing = 0xdeadbeef;

struct slot_entry {
  std::atomic<threadrec*> rec{nullptr};
  std::atomic<uint64_t> id{0};
};

struct runtime_state {
  slot_entry slots[kThreadSlots];
  std::atomic<int> count{1};
  TBtable gui_trace;
  threadrec gui_record;
  runtime_state() : gui_record(stdout, stdout, &gui_trace, 0) {
    slots[0].rec = &gui_record;
    slots[0].id = static_cast<uint64_t>(pthread_self());
  }
};

runtime_state& state() {
  static runtime_state* s = new runtime_state();  // never destroyed: threads may outlive statics
  return *s;
}

[[maybe_unused]] const bool state_ready = (state(), true);

}  // namespace

// The record each BThread binds to itself when it starts; other threads look it up.
thread_local constinit threadrec* tls_thread_record = nullptr;

threadrec::threadrec(FILE* o, FILE* e, TBtable* t, int s)
    : slot(s), out(o), err(e), trace(t), allocated_bytes(1024) {
  message = static_cast<char*>(std::calloc(kMessageSize, 1));
}

threadrec::~threadrec() { std::free(message); }

threadrec* thread_record_lookup() {
  runtime_state& s = state();
  uint64_t self = static_cast<uint64_t>(pthread_self());
  // Only BThread::run stores a thread's id, and it caches its record at once,
  // so whatever is found here holds for the rest of this thread's life.
  for (int i = s.count.load(std::memory_order_acquire) - 1; i > 0; --i)
    if (s.slots[i].id.load(std::memory_order_acquire) == self) return tls_thread_record = s.slots[i].rec.load();
  return tls_thread_record = s.slots[0].rec.load();
}

namespace {
constexpr int kExitHooks = 8;
std::atomic<thread_exit_hook> exit_hooks[kExitHooks];
}  // namespace

void add_thread_exit_hook(thread_exit_hook hook) {
  for (auto& h : exit_hooks) {
    thread_exit_hook expected = nullptr;
    if (h.compare_exchange_strong(expected, hook) || expected == hook) return;
  }
  raise_uncle("Too many thread exit hooks");
}

void run_thread_exit_hooks() {
  for (auto& h : exit_hooks)
    if (thread_exit_hook f = h.load()) f();
}

void set_log_stream(FILE* stream) {
  log_stream = stream ? stream : stdout;
  threadrec& gui = state().gui_record;
  gui.out = log_stream;
  gui.err = log_stream;
}

int current_thread_slot() {
  threadrec* r = thread_record();
  return r ? r->slot : 0;
}

int is_current_thread(int slot) { return current_thread_slot() == slot ? 1 : 0; }

int thread_count() { return state().count.load(); }

int64_t thread_memory_kb(int64_t* values, int n) {
  runtime_state& s = state();
  int64_t total = 0;
  int count = s.count.load();
  for (int i = 0; i < count; ++i) {
    threadrec* r = s.slots[i].rec.load();
    if (!r) continue;
    if (values && i <= n) values[i] = r->allocated_bytes >> 10;
    total += r->allocated_bytes;
  }
  return total >> 10;
}

namespace thread_table {

int take_slot() {
  runtime_state& s = state();
  int count = s.count.load();
  for (int i = 1; i < count; ++i) {
    if (s.slots[i].id.load() == 0) {
      s.slots[i].id = kConstructing;
      return i;
    }
  }
  // Past the last slot the table would overrun: refuse instead.
  if (count >= kThreadSlots) raise_uncle("Too many threads: all 100 thread slots are in use");
  s.slots[count].id = kConstructing;
  s.count.store(count + 1, std::memory_order_release);
  return count;
}

void bind(int slot, threadrec* rec) { state().slots[slot].rec.store(rec); }

void set_running(int slot) {
  runtime_state& s = state();
  s.slots[slot].id.store(static_cast<uint64_t>(pthread_self()), std::memory_order_release);
  tls_thread_record = s.slots[slot].rec.load();
}

void set_ended(int slot) { state().slots[slot].id.store(kConstructing, std::memory_order_release); }

void release(int slot) {
  runtime_state& s = state();
  s.slots[slot].rec.store(nullptr);
  s.slots[slot].id.store(0);
}

threadrec* record_at(int slot) {
  if (slot < 0 || slot >= kThreadSlots) return nullptr;
  return state().slots[slot].rec.load();
}

}  // namespace thread_table
