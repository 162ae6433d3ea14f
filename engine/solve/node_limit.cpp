// The node limit of refinement from NODELIMIT and the memory left, and its log line.
#include "engine/solve/node_limit.h"

#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/memory_room.h"
#include "baselib/runtime/threadrec.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"

namespace node_limit {

namespace {

// The solve after a refinement needs room beyond what the nodes keep (matrix building,
// preconditioner, the refinement's own copies): the nodes may fill half of it.
constexpr double kRoomShare = 0.5;
// The containers' own count misses the allocator's overhead and the plain arrays.
constexpr double kUncounted = 2.0;

}  // namespace

double bytes_per_node(int64_t counted_bytes, int nodes) {
  return nodes > 0 && counted_bytes > 0 ? kUncounted * static_cast<double>(counted_bytes) / nodes : 0.0;
}

limit of(const pderec* p, int nodes) {
  limit l;
  l.nodes = p->NODELIMIT;
  const memory_room room = free_memory_room();
  const int64_t reachable = room.bytes < 0 ? -1 : process_data_bytes() + room.bytes;
  const double per_node = bytes_per_node(thread_memory_kb(nullptr, 0) << 10, nodes);
  const int64_t held = node_capacity(reachable, per_node, kRoomShare, p->NODELIMIT);
  if (held < p->NODELIMIT) {
    l.nodes = static_cast<int>(held);
    l.by_memory = true;
    l.bound = room.bound;
  }
  return l;
}

int room(pderec* p, int nodes) {
  // A time run asks at every step; its log says it once each time the mesh comes to the
  // limit. A record of a later run may take the same address: the run's start tells them apart.
  thread_local const pderec* said_for = nullptr;
  thread_local int64_t said_at = 0;
  const int64_t start = p->owner ? p->owner->start_second() : 0;
  const limit l = of(p, nodes);
  if (nodes < l.nodes) {
    said_for = nullptr;
    return l.nodes;
  }
  if (said_for == p && said_at == start) return 0;
  said_for = p;
  said_at = start;
  const std::string line =
      l.by_memory ? format_text("NODE LIMIT %d: %s holds no more nodes (NODELIMIT %d)\n", l.nodes, l.bound, p->NODELIMIT)
                  : format_text("NODE LIMIT %d: NODELIMIT reached\n", l.nodes);
  pdedat::log_message(p, line.c_str(), "");
  return 0;
}

bool reached(pderec* p, int nodes) { return room(p, nodes) == 0; }

}  // namespace node_limit
