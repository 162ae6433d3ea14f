// The end of the calling thread's stack, as the thread library reports it.
#include "baselib/runtime/stack_room.h"

#include <pthread.h>

namespace stack_room {

uintptr_t floor_of_thread() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* base = nullptr;
  size_t size = 0;
  const int got = pthread_attr_getstack(&attr, &base, &size);
  pthread_attr_destroy(&attr);
  if (got != 0 || !base || size == 0) return 0;
  // The stack grows down from base + size to base; the guard pages lie below base.
  return reinterpret_cast<uintptr_t>(base);
}

}  // namespace stack_room
