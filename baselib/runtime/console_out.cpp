// Standard output written through a guard that drops it once a write has failed.
#include "baselib/runtime/console_out.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace console_out {

namespace {

std::atomic<int> lost_error{0};

ssize_t write_console(void*, const char* bytes, size_t size) {
  if (lost_error.load(std::memory_order_relaxed)) return static_cast<ssize_t>(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A console that does not block: wait until it takes more.
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      if (::poll(&out, 1, -1) >= 0 || errno == EINTR) continue;
    }
    lost_error.store(n < 0 && errno ? errno : EIO);
    break;
  }
  // What the console could not take is dropped: the stream never fails, so no writer
  // stops the run over it.
  return static_cast<ssize_t>(size);
}

}  // namespace

void guard_stdout() {
  cookie_io_functions_t io{nullptr, write_console, nullptr, nullptr};
  FILE* guarded = fopencookie(nullptr, "w", io);
  if (!guarded) return;
  // Buffered as the stream it replaces would be: by line on a terminal, else by block.
  std::setvbuf(guarded, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
  stdout = guarded;
}

int lost() { return lost_error.load(std::memory_order_relaxed); }

}  // namespace console_out
