// Thread table: the record of each slot, lookup of the calling thread's record.
#include "baselib/runtime/threadrec.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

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

void release_adopted(void* record);

struct runtime_state {
  slot_entry slots[kThreadSlots];
  std::atomic<int> count{1};
  // Guards the choice of a free slot: BThreads and threads that get a record on
  // first use take slots at the same time.
  std::mutex slot_choice;
  pthread_key_t adopted_key;
  TBtable gui_trace;
  threadrec gui_record;
  runtime_state() : gui_record(stdout, stdout, &gui_trace, 0) {
    slots[0].rec = &gui_record;
    slots[0].id = static_cast<uint64_t>(pthread_self());
    pthread_key_create(&adopted_key, release_adopted);
  }
};

runtime_state& state() {
  static runtime_state* s = new runtime_state();  // never destroyed: threads may outlive statics
  return *s;
}

[[maybe_unused]] const bool state_ready = (state(), true);

}  // namespace

// The calling thread's record once found or made; BThreads bind theirs when they start.
thread_local constinit threadrec* tls_thread_record = nullptr;

threadrec::threadrec(FILE* o, FILE* e, TBtable* t, int s)
    : slot(s), out(o), err(e), trace(t), allocated_bytes(1024) {
  message = static_cast<char*>(std::calloc(kMessageSize, 1));
}

threadrec::~threadrec() { std::free(message); }

namespace {

// The record and trace stack of a thread that no BThread started, made on its
// first use of the runtime and freed when it ends.
struct adopted_thread {
  TBtable trace;
  threadrec record;
  adopted_thread(FILE* out, FILE* err, int slot) : record(out, err, &trace, slot) { trace.set_slot(slot); }
};

// Runs on the ending thread after its thread-local objects are gone: the work
// areas are freed on the record they were made for, then the slot is given back.
void release_adopted(void* p) {
  auto* a = static_cast<adopted_thread*>(p);
  try {
    run_thread_exit_hooks();
  } catch (...) {
  }
  if (a->record.slot > 0) thread_table::release(a->record.slot);
  tls_thread_record = nullptr;
  delete a;
}

threadrec* adopt_thread(runtime_state& s) {
  // With every slot taken the thread still gets a record of its own, outside the table.
  int slot = thread_table::try_take_slot();
  auto* a = new adopted_thread(s.gui_record.out, s.gui_record.err, slot);
  pthread_setspecific(s.adopted_key, a);
  if (slot > 0) {
    thread_table::bind(slot, &a->record);
    thread_table::set_running(slot);
  }
  return tls_thread_record = &a->record;
}

threadrec* find_in_table(runtime_state& s) {
  uint64_t self = static_cast<uint64_t>(pthread_self());
  for (int i = s.count.load(std::memory_order_acquire) - 1; i > 0; --i)
    if (s.slots[i].id.load(std::memory_order_acquire) == self) return s.slots[i].rec.load();
  return s.slots[0].id.load(std::memory_order_acquire) == self ? s.slots[0].rec.load() : nullptr;
}

}  // namespace

threadrec* thread_record_lookup() {
  runtime_state& s = state();
  // A thread's id stays in the table for its whole life, so what is found here
  // holds until it ends; a thread that is not there gets a record of its own
  // and never shares another thread's.
  if (threadrec* r = find_in_table(s)) return tls_thread_record = r;
  return adopt_thread(s);
}

threadrec* existing_thread_record() {
  threadrec* r = tls_thread_record;
  return r ? r : find_in_table(state());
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

int try_take_slot() {
  runtime_state& s = state();
  std::lock_guard<std::mutex> hold(s.slot_choice);
  int count = s.count.load();
  for (int i = 1; i < count; ++i) {
    if (s.slots[i].id.load() == 0) {
      s.slots[i].id = kConstructing;
      return i;
    }
  }
  if (count >= kThreadSlots) return -1;
  s.slots[count].id = kConstructing;
  s.count.store(count + 1, std::memory_order_release);
  return count;
}

int take_slot() {
  int slot = try_take_slot();
  // Past the last slot the table would overrun: refuse instead.
  if (slot < 0) raise_uncle("Too many threads: all 100 thread slots are in use");
  return slot;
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
  std::lock_guard<std::mutex> hold(s.slot_choice);
  s.slots[slot].rec.store(nullptr);
  s.slots[slot].id.store(0);
}

threadrec* record_at(int slot) {
  if (slot < 0 || slot >= kThreadSlots) return nullptr;
  return state().slots[slot].rec.load();
}

}  // namespace thread_table
