// Test helper preloaded into a program run as a process: the process may allocate
// FAIL_BYTES bytes in all, and an allocation past what is left fails as on a machine
// whose memory has run out (the program's own frees give nothing back); it may start
// FAIL_THREADS threads, and the next fails as where the system has no thread left.
#include <dlfcn.h>
#include <pthread.h>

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

namespace {
long thread_budget = -2;  // as the byte budget
long threads_asked = 0;
}  // namespace

extern "C" int pthread_create(pthread_t* t, const pthread_attr_t* a, void* (*f)(void*), void* arg) {
  using create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const create next = reinterpret_cast<create>(dlsym(RTLD_NEXT, "pthread_create"));
  long budget_now = __atomic_load_n(&thread_budget, __ATOMIC_RELAXED);
  if (budget_now == -2) {
    const char* text = std::getenv("FAIL_THREADS");
    budget_now = text ? std::atol(text) : -1;
    __atomic_store_n(&thread_budget, budget_now, __ATOMIC_RELAXED);
  }
  if (budget_now >= 0 && __atomic_fetch_add(&threads_asked, 1, __ATOMIC_RELAXED) >= budget_now) return EAGAIN;
  return next(t, a, f, arg);
}
