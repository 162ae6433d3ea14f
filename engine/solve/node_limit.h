// The node count a mesh may grow to: NODELIMIT, or fewer where the memory the run may
// still take holds no more nodes, so that a tight error limit or a fine first mesh ends
// at a limit the log names instead of in a run out of memory.
#pragma once
#include <cstdint>
#include <string>

class pderec;

namespace node_limit {

// The memory a node is taken to need: what the containers of every thread hold over the
// nodes in use (what the problem keeps besides counts as if the nodes made it), doubled
// for what their count misses.
double bytes_per_node(int64_t counted_bytes, int nodes);

struct limit {
  int nodes = 0;
  // The memory, not NODELIMIT, set it; `bound` says which memory.
  bool by_memory = false;
  const char* bound = "";
};

// The limit for a mesh of `nodes` nodes in use.
limit of(const pderec* p, int nodes);

// The limit of the problem's first mesh, before it has nodes to measure: NODELIMIT, or
// fewer where the memory left holds no more nodes at the least a mesh node takes.
limit of_first_mesh(const pderec* p);
// The grid stage's error when its mesh needs more nodes than `l`, with what to change.
std::string first_mesh_error(const limit& l, int nodelimit);

// The nodes a mesh of `nodes` nodes in use may grow to; 0 when it may not grow, and
// then the problem log says which limit stopped it, once for the problem on this thread.
int room(pderec* p, int nodes);
// Whether a mesh of `nodes` nodes may not grow (its room is 0).
bool reached(pderec* p, int nodes);

}  // namespace node_limit
