// Test helper preloaded into a program run as a process: the process may allocate
// FAIL_BYTES bytes in all, and an allocation past what is left fails as on a machine
// whose memory has run out (the program's own frees give nothing back).
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

long budget = -2;  // -2 not read yet, -1 no budget

bool refused(size_t n) {
  long left = __atomic_load_n(&budget, __ATOMIC_RELAXED);
  if (left == -2) {
    const char* text = std::getenv("FAIL_BYTES");
    left = text ? std::atol(text) : -1;
    __atomic_store_n(&budget, left, __ATOMIC_RELAXED);
  }
  if (left < 0) return false;
  if (static_cast<long>(n) > left) {
    errno = ENOMEM;
    return true;
  }
  __atomic_fetch_sub(&budget, static_cast<long>(n), __ATOMIC_RELAXED);
  return false;
}

}  // namespace

extern "C" {
void* malloc(size_t n) { return refused(n) ? nullptr : __libc_malloc(n); }
void* calloc(size_t a, size_t b) { return refused(a * b) ? nullptr : __libc_calloc(a, b); }
void* realloc(void* p, size_t n) { return refused(n) ? nullptr : __libc_realloc(p, n); }
void* memalign(size_t a, size_t n) { return refused(n) ? nullptr : __libc_memalign(a, n); }
void* aligned_alloc(size_t a, size_t n) { return refused(n) ? nullptr : __libc_memalign(a, n); }
int posix_memalign(void** p, size_t a, size_t n) {
  if (refused(n)) return ENOMEM;
  *p = __libc_memalign(a, n);
  return *p ? 0 : ENOMEM;
}
}
