// How much more memory this process may take, read from the system when asked: the
// machine's available memory, the container's memory limit and the process's address
// space and data limits; and how many mesh nodes that room holds.
#pragma once
#include <cstdint>

struct memory_room {
  // Bytes the process may still take; -1 when nothing the system tells bounds it.
  int64_t bytes = -1;
  // The bound that gave `bytes`, in words for a log line.
  const char* bound = "";
};

// The smallest room left under every bound the system reports.
memory_room free_memory_room();
// The process's data (heap and private writable mappings) in bytes; 0 when unknown.
int64_t process_data_bytes();
// Nodes that fill `share` of `reachable` bytes (what the process holds and may still
// take) when a node takes `bytes_per_node`: at most `cap`, and `cap` itself when the
// memory is unbounded (-1) or a node's size unknown.
int64_t node_capacity(int64_t reachable, double bytes_per_node, double share, int64_t cap);
