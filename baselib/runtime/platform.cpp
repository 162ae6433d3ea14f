// Signal handlers, folder queries, the console key poll and document dispatch.
#include "baselib/runtime/platform.h"

#include <fcntl.h>
#include <fenv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/frontend.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

namespace {

void fatal_handler(int sig) {
  if (sig == SIGFPE) feclearexcept(FE_ALL_EXCEPT);
  threadrec* rec = existing_thread_record();  // makes nothing inside the handler
  // Taken before the jump, while the faulting calls are still on the stack.
  if (rec && rec->trace) rec->trace->traceback(10);
  if (rec && rec->recovery_armed) {
    // Disarmed before the jump, so that a second fault during recovery ends the process instead of
    // jumping to the same point again.
    rec->recovery_armed = 0;
    rec->last_signal = sig;
    // The signal number becomes the result of sigsetjmp, which is how the recovering code tells a
    // fault from the first pass.
    siglongjmp(rec->recovery, sig);
  }
  // No recovery point on this thread: leave a record, then die as the signal wants.
  FILE* out = rec && rec->out ? rec->out : stderr;
  const char* tb = rec && rec->trace ? rec->trace->last_text() : "";
  std::fprintf(out, "Fatal signal %d (%s)\n%s\n", sig, signal_text(sig), tb);
  std::fflush(out);
  if (out != stderr) std::fprintf(stderr, "Fatal signal %d (%s)\n%s\n", sig, signal_text(sig), tb);
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // The signal is blocked while its handler runs, so this one stays pending and the default action
  // takes it when the handler returns.
  raise(sig);
}

void install(int sig) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = fatal_handler;
  // Only the signal being handled is blocked, so a different fault inside the handler enters it
  // again.
  sigemptyset(&sa.sa_mask);
  // The recovery point restores the mask it saved, unblocking the signal. The
  // handler runs on the thread's alternate stack where it has one, so that a
  // stack overflow still reaches it.
  sa.sa_flags = SA_ONSTACK;
  sigaction(sig, &sa, nullptr);
}

// The alternate signal stack this thread made, unmapped when the thread ends.
struct signal_stack {
  void* base = nullptr;
  size_t size = 0;
  signal_stack() = default;
  signal_stack(const signal_stack&) = delete;
  signal_stack& operator=(const signal_stack&) = delete;
  ~signal_stack() {
    // Null when this thread made no stack; one set up by someone else is left alone. The stack is
    // disabled before it is unmapped, or a later signal would be delivered on memory that is gone.
    if (!base) return;
    stack_t off;
    std::memset(&off, 0, sizeof off);
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(base, size);
  }
};

thread_local signal_stack own_signal_stack;
thread_local bool signal_stack_ready = false;

}  // namespace

const char* signal_text(int s) {
  if (s == SIGFPE) return "Floating-Point Error";
  if (s == SIGBUS || s == SIGSEGV) return "Memory Protection Fault";
  return "Unknown Signal";
}

// Raises a fault in about rate out of 256 calls: 64 gives a quarter, 256 or more every call. The
// lowest bit also picks the signal, so at rate 1 only a low byte of 0 passes and the fault is
// SIGFPE.
void random_fault(int rate) {
  if (rate <= 0) return;
  int r = std::rand();
  if ((r & 0xff) < rate) raise((r & 1) ? SIGSEGV : SIGFPE);
}

namespace platform {

// Empty stays empty, since adding a slash would turn an unknown folder into the root.
std::string with_slash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

void set_signals() {
  TRACE("platform::set_signals");
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGSYS}) install(s);
}

void unset_signals() { TRACE("platform::unset_signals"); }

void use_signal_stack() {
  if (signal_stack_ready) return;
  // Set before the attempt, so a thread whose attempt fails does not try again.
  signal_stack_ready = true;
  stack_t current;
  // A stack set up for this thread by someone else (a sanitizer, say) serves as well.
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  long least = sysconf(_SC_SIGSTKSZ);
  // At least 256 KiB, or four times the system's suggested size if that is more: 8192 gives 256
  // KiB, 100000 gives 400000 bytes. A failed sysconf returns -1 and leaves the 256 KiB.
  size_t size = std::max<size_t>(size_t{256} << 10, least > 0 ? 4 * static_cast<size_t>(least) : 0);
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return;  // the thread recovers from every fault but an overflow
  stack_t ss;
  std::memset(&ss, 0, sizeof ss);
  ss.ss_sp = base;
  ss.ss_size = size;
  if (sigaltstack(&ss, nullptr) != 0) {
    munmap(base, size);
    return;
  }
  // Recorded only once the stack is in use, so the destructor never undoes a failed attempt.
  own_signal_stack.base = base;
  own_signal_stack.size = size;
}

namespace {
// Copies all or nothing: a text of 10 characters needs a size of 11, and one that does not fit
// leaves an empty string and returns 0, never a cut path.
int copy_out(const std::string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  if (text.size() + 1 > size) {
    buffer[0] = 0;
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}
}  // namespace

int app_dir(char* buffer, size_t size) {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) {
    if (buffer && size) buffer[0] = 0;
    return 0;
  }
  // readlink writes no terminator, which is why one byte was held back above.
  path[n] = 0;
  std::string p(path);
  size_t cut = p.rfind('/');
  p = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
  return copy_out(with_slash(p), buffer, size);
}

void home_dir(char* buffer, size_t size) {
  const char* h = std::getenv("HOME");
  if (!copy_out(with_slash(h ? h : ""), buffer, size) && buffer && size) buffer[0] = 0;
}

// Joins the folder to the home folder and creates its last level only; parents must exist. A null
// folder gives the home folder itself.
void user_dir(char* buffer, size_t size, const char* folder) {
  char home[4096];
  home_dir(home, sizeof home);
  std::string dir = std::string(home) + (folder ? folder : "");
  std::string made = dir;
  while (!made.empty() && made.back() == '/') made.pop_back();
  if (!made.empty()) mkdir(made.c_str(), 0755);  // an existing folder stays; failure is ignored
  if (!copy_out(with_slash(dir), buffer, size) && buffer && size) buffer[0] = 0;
}

int current_dir(char* buffer, size_t size) {
  char path[4096];
  if (!getcwd(path, sizeof path)) {
    if (buffer && size) buffer[0] = 0;
    return 0;
  }
  return copy_out(with_slash(path), buffer, size);
}

// Anything but a directory counts as a file. stat follows links, so a link to nothing gives 0.
int file_exists(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return 0;
  return S_ISDIR(st.st_mode) ? 0 : 1;
}

int key_waiting() {
  struct termios saved, raw;
  bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    raw = saved;
    // Without line mode a key arrives before Enter is pressed, and without echo the poll prints
    // nothing.
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  int flags = fcntl(STDIN_FILENO, F_GETFL, 0);
  // Keeps the read from blocking where stdin is a pipe and the terminal settings do not apply. The
  // old flags are put back right after, as later reads expect to wait.
  fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
  int c = std::getchar();
  fcntl(STDIN_FILENO, F_SETFL, flags);
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (c == EOF) {
    // The end-of-file or error mark would otherwise stay on stdin and spoil later reads.
    std::clearerr(stdin);
    return 0;
  }
  // The key goes back, so the poll consumes nothing and the next read of stdin gets it.
  std::ungetc(c, stdin);
  return 1;
}

void empty_hook() {}
void startup_hook() { empty_hook(); }

int document_kind(const char* path) {
  if (!path) return 0;
  std::string lower(path);
  for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  auto at_end = [&](const char* ext) {
    // Finds the first occurrence only: "RUN.PDE" matches, but "a.pde.pde" does not, as its first
    // ".pde" ends at 5 of 9 characters.
    size_t pos = lower.find(ext);
    return pos != std::string::npos && pos + std::strlen(ext) == lower.size();
  };
  if (at_end(".pde")) return 1;
  for (const char* ext : {".pg6", ".pg5", ".pg4", ".pg3"})
    if (at_end(ext)) return 2;
  return 0;
}

int open_document(const char* path) {
  int kind = document_kind(path);
  if (kind) frontend().create_job(path, kind, nullptr, 0);
  return kind;
}

}  // namespace platform
