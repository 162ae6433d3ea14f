// Growth of the 3-D front: the linkup pass of tacos and advances, the growth cycles
// with their merges and smoothing, the closing of small left-over pieces, and the
// report of a front that could not be closed.
#include <algorithm>
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/timerec.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/regionvec.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/mesh/face_holders.h"
#include "engine/mesh/mesh_status.h"
#include "engine/mesh/meshmessage.h"
#include "engine/mesh/nodefront3.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"
#include "engine/record/runpage.h"

namespace {

// Pieces of at most this many triangles are closed around their centre.
constexpr int kSmallPiece = 8;

void log_time(const char* format, uint32_t start) {
  if (grid3_timing()) std::fprintf(thread_out(), format, static_cast<int>(clock_ms(start)));
}

}  // namespace

void nodefront3::poll() {
  pdedat::check_interrupt(problem);
  const double shown = target_mesh->shown_percent;
  show_progress(problem, target_mesh);
  // The page's node history follows the volume mesh at every step the meter moves.
  if (target_mesh->shown_percent != shown) {
    mesh_status::point(*problem, target_mesh->NODES, target_mesh->NCELLS);
    mesh_status::trim(*problem);
  }
  // The page's node and cell lines, where the run has them (a later stage's regrid).
  if (SidePanel* s = problem->sidepanel) {
    MutexLock hold(&problem->status_lock, "nodefront3::poll");
    if (const int line = problem->status_lines[pderec::line_nodes]) s->report_int(line, nullptr, target_mesh->NODES);
    if (const int line = problem->status_lines[pderec::line_cells]) s->report_int(line, nullptr, target_mesh->NCELLS);
  }
  pdedat::test_interrupt(problem);
}

namespace {

struct later_node {
  template <class E>
  bool operator()(const E& a, const E& b) const {
    if (a.key != b.key) return a.key > b.key;
    return a.node > b.node;
  }
};

}  // namespace

double nodefront3::advance_key(int node) const { return front_mesh->SCALE[node] * solid_angle[node]; }

void nodefront3::push_advance(int node) {
  advance_queue_.push_back({advance_key(node), node});
  std::push_heap(advance_queue_.begin(), advance_queue_.end(), later_node{});
}

// The armed node with the smallest key (the lowest number on ties), 0 when none. An
// entry whose node was disarmed or whose key changed since it was queued is dropped:
// every node is queued again whenever it is armed with a new key.
int nodefront3::pop_advance() {
  while (!advance_queue_.empty()) {
    const advance_entry e = advance_queue_.front();
    std::pop_heap(advance_queue_.begin(), advance_queue_.end(), later_node{});
    advance_queue_.pop_back();
    if (to_advance[e.node] && advance_key(e.node) == e.key) return e.node;
  }
  return 0;
}

int nodefront3::pick_advance() const {
  int best = 0;
  double lowest = 0;
  for (int j = 1; j <= front_mesh->NODES; ++j) {
    if (!to_advance[j]) continue;
    const double key = advance_key(j);
    if (best == 0 || key < lowest) best = j, lowest = key;
  }
  return best;
}

int nodefront3::linkup() {
  TRACE("nodefront3::linkup");
  compmesh& f = *front_mesh;
  int total = 0;
  link_steps = 0;
  debug_state[3] = 1;
  node_resize();
  cell_resize();
  for (int c = 1; c <= f.NCELLS; ++c) {
    face_data(c);
    if (c % 256 == 0) target_mesh->test_interrupt();
  }
  int links;
  do {
    uint32_t start = clock_ms(0);
    build_tacos();
    log_time("BUILD_TACOS TIME %d MS\n", start);
    tacos_tested = tacos_tried = link_steps = 0;
    links = 0;
    start = clock_ms(0);
    for (int c = 1; c > 0;) {
      int k;
      const double angle = sharpest_taco(c, k);
      // A side whose link went stale is no fold of two triangles.
      const int d = c > 0 ? across(c, k) : 0;
      if (angle < kTacoThreshold && d > 0) {
        ++tacos_tried;
        const int u = f.NODIX(c, k), v = f.NODIX(c, tri_rotation[k][2]), w = f.NODIX(c, tri_rotation[k][3]);
        const int z = f.NODIX(d, f.side_of_pair(d, w, v));
        if (link_taco(u, v, w, z, c, d, true) < 1) taco_flag(c, k) = 0;
        else ++links;
      } else if (c > 0) {
        taco_flag(c, k) = 0;
      }
      if (link_steps++ % 256 == 0) poll();
    }
    if (grid3_timing())
      std::fprintf(thread_out(), "TESTED %d  TRIED %d LINKED %d\n", tacos_tested, tacos_tried, link_steps);
    log_time("LINK_TACO TIME = %d MS\n", start);

    start = clock_ms(0);
    node_resize();
    active_nodes = 0;
    for (int j = 1; j <= f.NODES; ++j) {
      to_advance[j] = 0;
      if (!f.node_in_use(j)) continue;
      // A closing can leave a node without triangles: nothing of the front is there,
      // and advancing it would only add target nodes, pass after pass.
      if (f.NODECELLS[j].length() == 0) {
        f.drop_node(j);
        continue;
      }
      to_advance[j] = 1;
      vertex_data(j, true);
      ++active_nodes;
    }
    if (grid3_timing())
      std::fprintf(thread_out(), "BUILD VERTEX DATA NACTIVE=%d OF %d  TIME = %d MS\n", active_nodes, f.NODES,
                   static_cast<int>(clock_ms(start)));
    start = clock_ms(0);
    if (active_nodes > 0) {
      advance_queue_.clear();
      if (use_queues)
        for (int j = 1; j <= f.NODES; ++j)
          if (to_advance[j]) push_advance(j);
      auto next = [&] { return use_queues ? pop_advance() : pick_advance(); };
      for (int p = next(); p > 0; p = next()) {
        to_advance[p] = 0;
        if (advance(p)) {
          for (int i = 1; i <= ring[p].length(); ++i) to_advance[ring[p][i]] = 0;
          ++links;
          // The node stays armed with its new key.
          if (use_queues && to_advance[p]) push_advance(p);
        }
        if (link_steps++ % 256 == 0) poll();
      }
    }
    log_time("ADVANCE TIME = %d MS\n", start);
    if (active_nodes < f.NODES / 2) {
      lvector cell_map, node_map;
      compress(cell_map, node_map);
      bad_links.resize(0);
    }
    total += links;
  } while (links > 0);
  return total;
}

void nodefront3::merge() {
  TRACE("nodefront3::merge");
  compmesh& f = *front_mesh;
  // For every front node the next one with the same mesh node, through one pass.
  lvector& later = own_cells;
  lvector& last = renode_list;
  later.resize(f.NODES);
  last.resize(target_mesh->NODES);
  last.fill(0);
  for (int i = f.NODES; i >= 1; --i) {
    const int t = mesh_node[i];
    later[i] = t >= 1 && t <= target_mesh->NODES ? last[t] : 0;
    if (t >= 1 && t <= target_mesh->NODES) last[t] = i;
  }
  for (int i = 1; i < f.NODES; ++i) {
    if (!f.node_in_use(i)) continue;
    const int j = later[i];
    if (j == 0) continue;
    const lvector& cells = f.NODECELLS[j];
    for (int k = 1; k <= cells.length(); ++k) {
      f.replace_node(cells[k], j, i);
      f.new_nodecell(i, cells[k]);
    }
    f.NODECELLS[j].resize(0);
    f.drop_node(j);
    check_facing_cells(f, i);
  }
}

void nodefront3::pull_apart() {
  TRACE("nodefront3::pull_apart");
  compmesh& f = *front_mesh;
  compmesh& t = *target_mesh;
  lvector& around = pinch_cells;
  for (int a = 1; a <= f.NODES; ++a) {
    if (!f.node_in_use(a)) continue;
    const int n = mesh_node[a];
    if (t.NODEKIND[n] != interior_node) continue;
    // The other vertices of the node's tetrahedra.
    around.resize(0);
    const lvector& cells = t.NODECELLS[n];
    for (int i = 1; i <= cells.length(); ++i)
      for (int k = 1; k <= 4; ++k)
        if (t.NODIX(cells[i], k) != n) around.push_unique(t.NODIX(cells[i], k));
    if (around.length() == 0) continue;
    dpoint3 C{0, 0, 0};
    for (int i = 1; i <= around.length(); ++i) C = C + t.POS[around[i]];
    C = C / around.length();
    const dpoint3 old = t.POS[n];
    const dpoint3 moved = 0.5 * old + 0.5 * C;
    // A move that would leave one of the node's tetrahedra non-positive is skipped.
    t.POS[n] = moved;
    bool positive = true;
    for (int i = 1; i <= cells.length() && positive; ++i) positive = t.cell_volume(cells[i]) > 0;
    // Across a thin gap the move can carry the node's triangles past the front facing it
    // (they reach out further than the node moves): the cavity between the two turns
    // inside out and can no longer be closed. A node with such a front within a few
    // move lengths stays where it is.
    if (!positive || nears_front(a, 3 * distance(old, moved), moved)) {
      t.POS[n] = old;
      continue;
    }
    f.POS[a] = moved;
    node_box.set(a, node_boxes.move(a, node_box.get(a), moved));
  }
}

bool nodefront3::nears_front(int a, double reach, const dpoint3& Q) {
  const compmesh& f = *front_mesh;
  near_cells(a);
  node_boxes.neighbourhood(Q, true);
  gather_box_cells();
  for (const int C : near_cells_) {
    // The triangle as it stands now: its nodes may have moved in this same sweep.
    patchd here;
    here.set(f.POS[f.NODIX(C, 1)], f.POS[f.NODIX(C, 2)], f.POS[f.NODIX(C, 3)]);
    dpoint3 nearest;
    if (reach >= here.nearest_point(nearest, Q, true, true)) return true;
  }
  return false;
}

void nodefront3::build_chains(lvector2& nodes, lvector2& cells) {
  TRACE("nodefront3::build_chains");
  compmesh& f = *front_mesh;
  nodes.resize(0);
  cells.resize(0);
  lvector& seen = renode_list;
  seen.resize(f.NODES);
  seen.fill(0);
  lvector& near = own_cells;
  for (int a = 1; a <= f.NODES; ++a) {
    if (a % 4096 == 0) pdedat::test_interrupt(problem);
    if (!f.node_in_use(a) || seen[a]) continue;
    const int i = nodes.length() + 1;
    nodes.resize(i);
    cells.resize(i);
    lvector& chain = nodes[i];
    lvector& held = cells[i];
    chain.resize(0);
    held.resize(0);
    chain.push(a);
    // One pass over the growing chain takes in each node's neighbours after it.
    for (int k = 1; k <= chain.length(); ++k) {
      const int x = chain[k];
      if (seen[x]) continue;
      f.vertex_nabors(near, x);
      for (int j = 1; j <= near.length(); ++j) chain.push_unique(near[j]);
      const lvector& around = f.NODECELLS[x];
      for (int j = 1; j <= around.length(); ++j) held.push_unique(around[j]);
      seen[x] = 1;
    }
  }
  report_chain_overlaps(nodes, cells);
}

void nodefront3::report_chain_overlaps(const lvector2& nodes, const lvector2& cells) {
  // A node or triangle reached from two pieces means the front's node-cell lists
  // disagree with its triangles: said, and the pieces used as they are.
  const compmesh& f = *front_mesh;
  lvector& owner = renode_list;
  auto check = [&](const lvector2& chains, int count, const char* line, const char* message) {
    owner.resize(count);
    owner.fill(0);
    for (int j = 1; j <= chains.length(); ++j) {
      const lvector& chain = chains[j];
      for (int k = 1; k <= chain.length(); ++k) {
        const int x = chain[k];
        if (x < 1 || x > count) continue;
        if (owner[x] == 0) {
          owner[x] = j;
          continue;
        }
        std::fprintf(thread_out(), line, x, j, owner[x]);
        pdedat::pause_quit(problem, message, 0);
      }
    }
  };
  check(nodes, f.NODES, "NODE %d IS IN CHAINS %d AND %d\n", "NODESET OVERLAP!");
  check(cells, f.NCELLS, "CELL %d IS IN CHAINS %d AND %d\n", "CELLSET OVERLAP!");
}

void nodefront3::close_pieces() {
  compmesh& f = *front_mesh;
  compmesh& t = *target_mesh;
  lvector2 nodes, cells;
  build_chains(nodes, cells);
  for (int i = 1; i <= cells.length(); ++i) {
    const lvector& piece = cells[i];
    const lvector& around = nodes[i];
    if (piece.length() > kSmallPiece || around.length() == 0) continue;
    dpoint3 G{0, 0, 0};
    double size = 0;
    for (int k = 1; k <= around.length(); ++k) {
      G = G + f.POS[around[k]];
      size += f.SCALE[around[k]];
    }
    G = G / around.length();
    // A flat or bent piece does not see its centre from inside every triangle: the star
    // around it would turn tetrahedra over. One of its own nodes may see all the
    // triangles it is not on; a piece seen whole from neither is left open.
    int apex = 0;
    if (!sees_piece(piece, G, 0)) {
      for (int k = 1; k <= around.length() && apex == 0; ++k)
        if (sees_piece(piece, t.POS[mesh_node[around[k]]], mesh_node[around[k]])) apex = mesh_node[around[k]];
      if (apex == 0) continue;
    }
    const int g = apex ? apex : t.new_node(G, region);
    const int first = t.NCELLS + 1;
    for (int k = 1; k <= piece.length(); ++k) {
      const int h = piece[k];
      const int a = mesh_node[f.NODIX(h, 1)], b = mesh_node[f.NODIX(h, 2)], c = mesh_node[f.NODIX(h, 3)];
      if (a == g || b == g || c == g) continue;
      const int T = t.new_tet(a, b, c, g, region);
      set_face_bdid(T, 4, f.CELLREG[h]);
    }
    // Each triangle on the apex is the side face of the cell on its far side's triangle.
    for (int k = 1; k <= piece.length(); ++k) {
      const int h = piece[k];
      f.CELLFLAGS[h] &= static_cast<uint16_t>(~kInUse);
      if (apex == 0 || f.CELLREG[h] == 0) continue;
      int far[2], n = 0;
      for (int j = 1; j <= 3; ++j)
        if (mesh_node[f.NODIX(h, j)] != g && n < 2) far[n++] = mesh_node[f.NODIX(h, j)];
      // Face j of a cell lies opposite its vertex j: the face of the two far nodes and
      // the apex (vertex 4) is opposite the third of the cell's first three vertices.
      for (int T = first; T <= t.NCELLS && n == 2; ++T) {
        int held = 0, other = 0;
        for (int j = 1; j <= 3; ++j) {
          const int x = t.NODIX(T, j);
          if (x == far[0] || x == far[1]) ++held;
          else other = j;
        }
        if (held == 2) set_face_bdid(T, other, f.CELLREG[h]);
      }
    }
    if (apex == 0) t.SCALE[g] = size / around.length();
    for (int k = 1; k <= around.length(); ++k) f.drop_node(around[k]);
  }
}

bool nodefront3::sees_piece(const lvector& piece, const dpoint3& X, int apex) const {
  const compmesh& f = *front_mesh;
  const compmesh& t = *target_mesh;
  for (int k = 1; k <= piece.length(); ++k) {
    const int h = piece[k];
    const int a = mesh_node[f.NODIX(h, 1)], b = mesh_node[f.NODIX(h, 2)], c = mesh_node[f.NODIX(h, 3)];
    if (a == apex || b == apex || c == apex) continue;
    if (!(::tet_volume(t.POS[a], t.POS[b], t.POS[c], X) > 0)) return false;
  }
  return true;
}

int nodefront3::overlapping_cell() const {
  const compmesh& t = *target_mesh;
  lvector cells;
  for (int c = 1; c <= t.NCELLS; ++c)
    if (t.cell_in_use(c) && t.CELLREG[c] == region) cells.push(c);
  face_holders holders;
  holders.find(t, cells);
  for (int j = 1; j <= cells.length(); ++j) {
    const int c = cells[j];
    if (!(t.cell_volume(c) > 0)) return c;
    for (int f = 1; f <= 4; ++f)
      if (holders.count(j, f) > 2) return c;
  }
  return 0;
}

void nodefront3::end_growth(int layer, int base_region) {
  compmesh& f = *front_mesh;
  if (active_nodes >= 1) {
    close_pieces();
    active_nodes = 0;
    for (int a = 1; a <= f.NODES; ++a) active_nodes += f.node_in_use(a) ? 1 : 0;
  }
  // A front that closed over itself leaves tetrahedra on top of each other: that is no
  // mesh either, and nothing after this stage could repair it.
  if (active_nodes == 0 && overlapping_cell() == 0) return;
  report_failure(layer, base_region);
}

void nodefront3::report_failure(int layer, int base_region) {
  if (failure_place) {
    char* message = thread_message("Mesh Construction Has Failed\nin Layer %d Region %d!\n%s", layer, base_region,
                                   failure_reason ? failure_reason : "");
    show_front(message, false);
    Thrower::parse_error(*failure_place, message);
  }
  // Where it failed, and the size wanted there: the user can only mend it by the sizes.
  const compmesh& f = *front_mesh;
  dpoint3 at{0, 0, 0};
  bool placed = false;
  for (int a = 1; a <= f.NODES && !placed; ++a)
    if (f.node_in_use(a)) at = f.POS[a], placed = true;
  if (!placed)
    if (const int c = overlapping_cell()) {
      for (int k = 1; k <= 4; ++k) at = at + 0.25 * target_mesh->POS[target_mesh->NODIX(c, k)];
      placed = true;
    }
  char* message =
      placed ? thread_message("Mesh Construction Has Failed\nin Layer %d Region %d!\n(this will leave holes in the mesh)\n"
                              "It could not be closed near (%.4g, %.4g, %.4g), where the cell size is %.3g:\n"
                              "a MESH_SPACING that changes more gradually there, or a larger one, may let it close.",
                              layer, base_region, at.x, at.y, at.z, bspace_feature(at))
             : thread_message("Mesh Construction Has Failed\nin Layer %d Region %d!\n(this will leave holes in the mesh)",
                              layer, base_region);
  show_front(message, true);
  // The region keeps a hole: the run must not go on to solve on it.
  if (problem->stoplevel < 103) problem->stoplevel = 103;
}

bool nodefront3::growfront3(const char*, int region_index, int layer) {
  TRACE("nodefront3::growfront3");
  compmesh& f = *front_mesh;
  region = region_index;
  const int base_region = base_region_of(region_index);
  hit_factor = 1;
  // The region's MESH_SPACING bounds the sizes inside it, not only on its faces.
  spacing_list = domain && region_index >= 1 && region_index <= domain->regions.used
                     ? &domain->regions(region_index).spaces
                     : nullptr;
  build_scales();
  build_boxes();
  if (f.NODES > 0) {
    clearance = 0.7;
    if (problem->SHEETLINKS) sheet_links();
    for (;;) {
      linkup();
      if (chopup() > 0) linkup();
      if (active_nodes > 0) {
        const uint32_t start = clock_ms(0);
        merge();
        pull_apart();
        target_mesh->stretch_mesh3(0.001, region, target_mesh->SCALE);
        for (int a = 1; a <= f.NODES; ++a)
          if (f.node_in_use(a)) f.POS[a] = target_mesh->POS[mesh_node[a]];
        pull_apart();
        log_time("PULL_APART/STRETCH TIME = %d MS\n", start);
        linkup();
      }
      clearance -= 0.1;
      hit_factor *= 0.5;
      if (!(active_nodes >= 1 && clearance > 0.11)) break;
    }
    end_growth(layer, base_region);
    pdedat::check_interrupt(problem);
  }
  debug_state[3] = 0;
  clear_front_mark(problem, this);
  node_boxes.release();
  return problem->stoplevel == 0;
}

int nodefront3::base_region_of(int region_index) const {
  if (!domain || region_index < 1 || region_index > domain->regions.used) return region_index;
  return domain->regions(region_index).base;
}
