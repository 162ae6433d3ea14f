// The stack of open REPEAT loops that the script reader expands while it reads.
#pragma once
#include <cstdint>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/textlocator.h"

// One open loop; counted on the thread's byte counter while it exists.
class forlooprec {
 public:
  forlooprec();
  ~forlooprec();
  forlooprec(const forlooprec&) = delete;
  forlooprec& operator=(const forlooprec&) = delete;

  bstring name;
  double current = 0;
  double start = 0;
  double step = 0;
  double limit = 0;
  // Where each further pass resumes reading.
  textlocator location;
};

class forloops {
 public:
  static constexpr int kGrowth = 32;

  forloops() = default;
  ~forloops() { destruct(); }
  forloops(const forloops&) = delete;
  forloops& operator=(const forloops&) = delete;

  // Opens a loop at current = start and returns its index (1 the outermost).
  int new_forloop(const bstring& name, double start, double step, double limit, const textlocator& location);
  // The end of one pass: the innermost loop steps on; true when it has run past
  // its limit (the limit is tested only here, so every loop has one pass).
  // The caller pops a finished loop and otherwise reads again from its location.
  bool end_pass();
  void pop();
  void destruct();

  forlooprec* innermost() const { return top > 0 ? items[top] : nullptr; }

  int32_t top = 0;
  int32_t capacity = 0;
  forlooprec** items = nullptr;
};
