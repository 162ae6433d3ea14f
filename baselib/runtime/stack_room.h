// How much of the calling thread's stack is left, so that a recursion over a structure
// the user made as deep as he liked can stop with an error before it runs off the end.
#pragma once
#include <cstddef>
#include <cstdint>

namespace stack_room {

// Room kept for what runs after the last check: the frames between two checks, the
// unwinding of an error and its report.
constexpr size_t kReserve = size_t{512} << 10;

// The lowest address of the calling thread's stack that calls may reach safely, found
// once per thread; 0 where the system does not tell.
uintptr_t floor_of_thread();

// True when the calling frame stands within `reserve` bytes of the end of its stack.
inline bool low(size_t reserve = kReserve) {
  thread_local const uintptr_t floor = floor_of_thread();
  const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return floor != 0 && here < floor + reserve;
}

}  // namespace stack_room
