// Replaces global operator new and delete in the one test program that includes this
// header (include it from exactly one file): calls of new on a thread are counted while
// that thread's `counting` flag is set; with `fail_from` set too, that call and every
// later one fails as on a machine whose memory has run out.
#pragma once
#include <cstdlib>
#include <new>

namespace counting_new {
inline thread_local bool counting = false;
inline thread_local long news = 0;
inline thread_local long fail_from = 0;  // 0: none fails

inline bool refused() { return counting && ++news >= fail_from && fail_from > 0; }

// Out of line so that the compiler does not pair an inlined new with this free.
[[gnu::noinline]] inline void* take_block(std::size_t n) {
  if (refused()) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Aligned blocks come from aligned_alloc, whose size must be a multiple of the alignment;
// they too go back through free.
[[gnu::noinline]] inline void* take_aligned(std::size_t n, std::align_val_t a) {
  if (refused()) throw std::bad_alloc();
  std::size_t al = static_cast<std::size_t>(a);
  std::size_t size = n ? (n + al - 1) / al * al : al;
  if (void* p = std::aligned_alloc(al, size)) return p;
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

// Every other form is replaced too, so that no block is made by the library's own new
// and freed by ours (std::stable_sort's buffer comes from the nothrow form).
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counting_new::take_block(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counting_new::take_block(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { counting_new::give_block(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counting_new::give_block(p); }
void* operator new(std::size_t n, std::align_val_t a) { return counting_new::take_aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return counting_new::take_aligned(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return counting_new::take_aligned(n, a);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return counting_new::take_aligned(n, a);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p, std::align_val_t) noexcept { counting_new::give_block(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counting_new::give_block(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { counting_new::give_block(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { counting_new::give_block(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { counting_new::give_block(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { counting_new::give_block(p); }
