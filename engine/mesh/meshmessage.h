// Bounded formatting of the mesh code's messages into the thread's message buffer.
#pragma once
#include <cstdio>

#include "baselib/runtime/threadrec.h"

template <class... Args>
char* thread_message(const char* format, Args... args) {
  char* buffer = thread_record()->message;
  std::snprintf(buffer, threadrec::kMessageSize, format, args...);
  return buffer;
}
