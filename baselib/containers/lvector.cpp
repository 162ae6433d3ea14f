// lvector members that are its own: the per-thread memory report.
#include "baselib/containers/lvector.h"

#include <vector>

int64_t lvector::thread_memory() {
  int n = thread_count();
  if (len != n) resize(n, -1);
  std::vector<int64_t> kb(buf, buf + n + 1);
  int64_t total = thread_memory_kb(kb.data(), n);
  for (int s = 0; s <= n; ++s) buf[s] = static_cast<int32_t>(kb[s]);
  return total;
}
