// The node limit of a mesh from NODELIMIT and the memory left: refinement's log line
// and the grid stage's error.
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
// A first mesh's node takes 170 to 270 bytes with its share of the cells and fronts
// (triangles and tetrahedra, plain and quadratic, measured); its own rows alone about
// 64. Only a mesh that cannot be made at all is refused: the rest is the solve's to meet.
constexpr double kLeastMeshNodeBytes = 64.0;

// NODELIMIT, or the nodes that fill `share` of the memory the process may reach when
// a node takes `per_node` bytes.
limit bounded(const pderec* p, double per_node, double share) {
  limit l;
  l.nodes = p->NODELIMIT;
  const memory_room room = free_memory_room();
  const int64_t reachable = room.bytes < 0 ? -1 : process_data_bytes() + room.bytes;
  const int64_t held = node_capacity(reachable, per_node, share, p->NODELIMIT);
  if (held < p->NODELIMIT) {
    l.nodes = static_cast<int>(held);
    l.by_memory = true;
    l.bound = room.bound;
  }
  return l;
}

}  // namespace

double bytes_per_node(int64_t counted_bytes, int nodes) {
  return nodes > 0 && counted_bytes > 0 ? kUncounted * static_cast<double>(counted_bytes) / nodes : 0.0;
}

limit of(const pderec* p, int nodes) {
  return bounded(p, bytes_per_node(thread_memory_kb(nullptr, 0) << 10, nodes), kRoomShare);
}

limit of_first_mesh(const pderec* p) { return bounded(p, kLeastMeshNodeBytes, 1.0); }

std::string first_mesh_error(const limit& l, int nodelimit) {
  const char* coarser = "ask for a coarser mesh (NGRID, MESH_SPACING, MESH_DENSITY)";
  if (l.by_memory) return format_text("The mesh needs more than %d nodes, all that %s holds: %s", l.nodes, l.bound, coarser);
  if (nodelimit < kLargestNodeLimit)
    return format_text("The mesh needs more than NODELIMIT = %d nodes: raise NODELIMIT or %s", l.nodes, coarser);
  return format_text("The mesh needs more than NODELIMIT = %d nodes: %s", l.nodes, coarser);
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
