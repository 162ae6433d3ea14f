// Replaces global operator new and delete in the one test program that includes this
// header (include it from exactly one file): calls of new on a thread are counted while
// that thread's `counting` flag is set.
#pragma once
#include <cstdlib>
#include <new>

namespace counting_new {
inline thread_local bool counting = false;
inline thread_local long news = 0;

// Out of line so that the compiler does not pair an inlined new with this free.
[[gnu::noinline]] inline void* take_block(std::size_t n) {
  if (counting) ++news;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] inline void give_block(void* p) { std::free(p); }
}  // namespace counting_new

void* operator new(std::size_t n) { return counting_new::take_block(n); }
void* operator new[](std::size_t n) { return counting_new::take_block(n); }
void operator delete(void* p) noexcept { counting_new::give_block(p); }
void operator delete[](void* p) noexcept { counting_new::give_block(p); }
void operator delete(void* p, std::size_t) noexcept { counting_new::give_block(p); }
void operator delete[](void* p, std::size_t) noexcept { counting_new::give_block(p); }
