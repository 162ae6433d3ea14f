// Temporaries of outputs being written, removed by an interrupt that ends the program.
#include "baselib/runtime/unfinished_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace unfinished_files {

namespace {

constexpr int kSlots = 64;
constexpr size_t kPathSize = 4096;

// A slot is free (0), being filled (1) or holds a temporary (2). The handler reads only
// the paths of full slots, with no lock and no allocation.
struct slot {
  std::atomic<int> state{0};
  char path[kPathSize];
};

slot slots[kSlots];

// Writers take and give back slots one at a time: a writer looking for its own path
// among the full slots must not read one that another writer is filling anew. The
// handler takes no lock; it reads only full slots, whose paths no writer changes.
std::mutex writers;

void remove_all() {
  for (slot& s : slots)
    if (s.state.load(std::memory_order_acquire) == 2) unlink(s.path);
}

// The handler hands the signal to the thread that says the last words; -1 without one.
int last_words_pipe[2] = {-1, -1};

void remove_all_and_end(int sig) {
  remove_all();
  const unsigned char number = static_cast<unsigned char>(sig);
  if (last_words_pipe[1] >= 0 && write(last_words_pipe[1], &number, 1) == 1) return;
  // The handler was reset on entry: the signal, pending until it returns, ends the program.
  raise(sig);
}

void say_last_words(void (*last_words)(int)) {
  unsigned char number = 0;
  for (;;) {
    const ssize_t n = read(last_words_pipe[0], &number, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    // Nothing more can come this way: a signal ends the program at once.
    last_words_pipe[1] = -1;
    return;
  }
  last_words(number);
  // Temporaries begun while the words were said go too; then the signal, whose handler
  // was reset, ends the program.
  remove_all();
  raise(number);
}

}  // namespace

void add(const char* path) {
  if (!path || std::strlen(path) >= kPathSize) return;
  std::lock_guard<std::mutex> hold(writers);
  for (slot& s : slots) {
    int free = 0;
    if (!s.state.compare_exchange_strong(free, 1, std::memory_order_acquire)) continue;
    std::strcpy(s.path, path);
    s.state.store(2, std::memory_order_release);
    return;
  }
}

void done(const char* path) {
  if (!path) return;
  std::lock_guard<std::mutex> hold(writers);
  for (slot& s : slots) {
    if (s.state.load(std::memory_order_acquire) != 2 || std::strcmp(s.path, path) != 0) continue;
    int full = 2;
    if (s.state.compare_exchange_strong(full, 1, std::memory_order_acquire)) {
      s.path[0] = 0;
      s.state.store(0, std::memory_order_release);
    }
    return;
  }
}

void remove_on_interrupt(void (*last_words)(int)) {
  if (last_words && pipe2(last_words_pipe, O_CLOEXEC) == 0) {
    try {
      std::thread(say_last_words, last_words).detach();
    } catch (const std::system_error&) {
      // No thread for them: the signal ends the program at once, without last words.
      close(last_words_pipe[0]);
      close(last_words_pipe[1]);
      last_words_pipe[0] = last_words_pipe[1] = -1;
    }
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_handler = remove_all_and_end;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESETHAND;
    sigaction(sig, &act, nullptr);
  }
}

}  // namespace unfinished_files
