// The memory room of the process from /proc, the cgroup files and its resource limits.
#include "baselib/runtime/memory_room.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The value of a "Name:  1234 kB" line of a /proc file, in bytes; -1 when absent.
int64_t proc_field(const char* path, const char* name) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return -1;
  char line[256];
  int64_t value = -1;
  const size_t n = std::strlen(name);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, name, n) != 0 || line[n] != ':') continue;
    long long kb = 0;
    if (std::sscanf(line + n + 1, "%lld", &kb) == 1) value = static_cast<int64_t>(kb) * 1024;
    break;
  }
  std::fclose(f);
  return value;
}

// A file holding one number of bytes ("max" and anything else unreadable give -1).
int64_t file_number(const char* path) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return -1;
  long long value = -1;
  if (std::fscanf(f, "%lld", &value) != 1) value = -1;
  std::fclose(f);
  return value;
}

// The soft limit of a resource; -1 when unlimited.
int64_t soft_limit(int resource) {
  rlimit r{};
  if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return -1;
  return static_cast<int64_t>(r.rlim_cur);
}

void take(memory_room& m, int64_t bytes, const char* bound) {
  if (bytes < 0) return;
  if (m.bytes < 0 || bytes < m.bytes) {
    m.bytes = bytes;
    m.bound = bound;
  }
}

// Room under a limit given the use it counts; nothing when either is unknown.
void take_limit(memory_room& m, int64_t limit, int64_t used, const char* bound) {
  if (limit < 0 || used < 0) return;
  take(m, std::max<int64_t>(limit - used, 0), bound);
}

}  // namespace

int64_t process_data_bytes() { return std::max<int64_t>(proc_field("/proc/self/status", "VmData"), 0); }

memory_room free_memory_room() {
  memory_room m;
  take(m, proc_field("/proc/meminfo", "MemAvailable"), "the machine's available memory");
  take_limit(m, file_number("/sys/fs/cgroup/memory.max"), file_number("/sys/fs/cgroup/memory.current"),
             "the memory limit of the process's group");
  take_limit(m, soft_limit(RLIMIT_AS), proc_field("/proc/self/status", "VmSize"), "the address-space limit");
  take_limit(m, soft_limit(RLIMIT_DATA), proc_field("/proc/self/status", "VmData"), "the data-size limit");
  return m;
}

int64_t node_capacity(int64_t reachable, double bytes_per_node, double share, int64_t cap) {
  if (reachable < 0 || !(bytes_per_node > 0)) return cap;
  const double nodes = std::floor(static_cast<double>(reachable) * share / bytes_per_node);
  return nodes >= static_cast<double>(cap) ? cap : static_cast<int64_t>(nodes);
}
