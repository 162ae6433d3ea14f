// Lookup of colour names in the generated table.
#include "drawing/colornames.h"

#include <atomic>
#include <strings.h>

namespace {
// 0 means not counted yet. Threads racing on the first lookup count the same constant table and
// store the same number, so relaxed order is enough.
std::atomic<int> counted{0};
}

int colorname_count() {
  int n = counted.load(std::memory_order_relaxed);
  if (n == 0) {
    while (strcasecmp(colornames[n].name, "NoMore") != 0) ++n;
    ++n;
    counted.store(n, std::memory_order_relaxed);
  }
  return n;
}

int colorname_index(const char* name) {
  int n = colorname_count();
  if (name)
    for (int i = 0; i < n - 1; ++i)
      if (strcasecmp(colornames[i].name, name) == 0) return i;
  return n - 1;
}

uint32_t colorvalue(const char* name) {
  const colorname& c = colornames[colorname_index(name)];
  // Red 255, green 128, blue 0 pack to 0xFF8000.
  return static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue;
}
