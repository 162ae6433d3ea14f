// Error reports and row printing shared by every vector family.
#include "baselib/containers/vector_support.h"

#include <cmath>
#include <cstring>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"

namespace vector_support {

void reference_error(const char* family, const char* what) {
  // The temporary string lives until the end of the full call expression, so its c_str() is still
  // valid while raise_trap reads it.
  raise_trap(format_text("Illegal %s Reference %s", family, what).c_str());
}

void log_reference_header(const void* header, int len, int capacity, const void* buf, int flag) {
  std::fprintf(thread_out(), "%p (%d,%d,%p) REF=%d\n", header, len, capacity, buf, flag);
}

void capacity_error(const char* family, double wanted) {
  raise_uncle(format_text("%s capacity %.0f exceeds the limit of %d elements", family, wanted, kMaxCapacity).c_str());
}

// The limit is tested on the 64-bit value before it is narrowed. A negative request becomes 0,
// which vector_model::create treats as no storage.
int checked_capacity(const char* family, int64_t wanted) {
  if (wanted > kMaxCapacity) capacity_error(family, static_cast<double>(wanted));
  return wanted < 0 ? 0 : static_cast<int>(wanted);
}

int grown_capacity(const char* family, int capacity, int needed, int ratio, int minimum) {
  // With push's ratio 4 and minimum 8, capacities run 0, 8, 18, 30. The product is formed in 64
  // bits so it cannot overflow.
  int64_t grown = static_cast<int64_t>(capacity) * (ratio + 1) / ratio + minimum;
  if (grown > kMaxCapacity) grown = kMaxCapacity;  // the last steps stop at the limit
  // After the clamp this holds only when the needed length itself passes the limit.
  if (grown < needed) capacity_error(family, needed);
  return static_cast<int>(grown);
}

void print_rows(FILE* file, const char* label, int n, int perline, row_style style, bool at_least_one,
                void (*put)(const void* context, int i), const void* context) {
  // The fallback to 1 keeps the division below from dividing by zero when n is 0.
  int step = perline < 1 ? (n > 0 ? n : 1) : perline;
  // Seven elements at three per row give (7 - 1) / 3 + 1 = 3 rows, starting at 1, 4 and 7.
  int rows = n > 0 ? (n - 1) / step + 1 : (at_least_one ? 1 : 0);
  int indent = static_cast<int>(std::strlen(label ? label : ""));
  for (int r = 0; r < rows; ++r) {
    int first = r * step + 1;
    if (style == row_style::indexed) std::fprintf(file, "%5u | ", static_cast<unsigned>(first));
    else if (r == 0) std::fprintf(file, "%s", label ? label : "");
    else std::fprintf(file, "%*s| ", indent, " ");
    // The last row stops at n. For an empty forced row last is 0, so put is never called and only
    // the row start and newline appear.
    int last = first + step - 1 < n ? first + step - 1 : n;
    for (int i = first; i <= last; ++i) put(context, i);
    std::fputc('\n', file);
  }
}

void print_heading(FILE* file, const char* label) { std::fprintf(file, "\n        %s\n", label ? label : ""); }

void print_empty_label(FILE* file, const char* label) {
  if (!label || !*label) return;
  // The test above guarantees a non-empty label, so the index cannot wrap below zero.
  if (label[std::strlen(label) - 1] == ']') return;
  std::fprintf(file, "%s\n", label);
}

}  // namespace vector_support
