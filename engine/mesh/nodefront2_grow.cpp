// Region meshing by the 2-D front: entering each region's boundary, growing the front
// in passes of the step rules until it closes, and the checks of the finished mesh.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawing.h"
#include "drawing/fdrawing.h"
#include "drawing/palette.h"
#include "engine/domain/domain.h"
#include "engine/domain/status_view.h"
#include "engine/domain/surface_push.h"
#include "engine/expr/evaluator.h"
#include "engine/record/tree.h"
#include "engine/record/treeops.h"
#include "engine/mesh/compmesh.h"
#include "engine/expr/locator.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/mesh_status.h"
#include "engine/mesh/node_ceiling.h"
#include "engine/mesh/node_hash.h"
#include "engine/mesh/nodefront2.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"
#include "engine/record/runpage.h"

namespace {

bool grid_debug() { return program_switches.GRID[0] != 0; }

tree* region_tree(const treevector& list, int r) { return r >= 1 && r <= list.length() ? list[r] : nullptr; }

bool is_zero_tree(const tree* t) { return t && t->op == realzero; }

void raise_stop(pderec& p) {
  int v = p.stoplevel.load();
  if (v < 103) p.stoplevel.store(103);
}

}  // namespace

drawing* nodefront2::canvas() const { return problem ? problem->status_drawing : nullptr; }

namespace {

// Triangles whose sides are at most twice their target size, itself at most max_size,
// cover at most sqrt(3) max_size^2 each, and a triangulation has at least half as many
// nodes as triangles: 0.29 nodes per max_size^2, taken as 0.1 to stay well below it.
constexpr double kLeastNodesPerCellArea = 0.1;

}  // namespace

bool nodefront2::meshgen(const char* display, int surface_number) {
  TRACE("nodefront2::meshgen");
  pderec& p = *problem;
  compmesh& t = *target_mesh;
  if (p.locators[0] && p.elements[0]) p.locators[0]->set_element(*p.elements[0]);
  ::domain& d = *domain;
  refuse_unclosed_ = true;
  feature_nodes.resize(d.regions.used, -1);
  if (with_domain) {
    // A new mesh starts the node and cell history afresh, and the progress box counts
    // the share of the area enclosed by the boundary that the triangles cover.
    mesh_status::restart(p);
    if (p.progress) {
      char caption[40];
      if (surface_number > 0) std::snprintf(caption, sizeof caption, "Surface %d Mesh", surface_number);
      else std::snprintf(caption, sizeof caption, "Mesh Generation");
      p.progress->start(caption, 100, 1);
    }
    expected_area();
    t.made_measure = 0;
    t.shown_percent = 0;
    // Cells no larger than max_size need some nodes for every max_size squared of area:
    // a domain that needs far more nodes than the limit allows is refused before its
    // front grows towards it for hours. The largest size is the domain's extent over
    // NGRID: a count past the limit is the NGRID's the script set.
    if (max_size > 0)
      node_ceiling::check(t.NODES + kLeastNodesPerCellArea * std::fabs(t.expected_measure) / (max_size * max_size),
                          p.ngrid_loc);
  }

  std::vector<char> listed;
  for (int r = 1; r <= d.regions.used; ++r) {
    region = r;
    feature_grid_.clear();
    const regionrec& R = d.regions(r);
    if (R.kind == includereg) {
      surface = region_tree(d.region_surfaces, r);
      surface_slope = region_tree(d.region_gradients, r);
      // A plane problem has no bend: its sizes need no curvature terms.
      surface_bend = p.dimension == 3 ? region_tree(d.region_curvatures, r) : nullptr;
      spacing_list = const_cast<nvector*>(&R.spaces);
      feature_nodes[r].resize(0);
      node_segments.clear();

      // The run page's pane is enlarged for the region's pictures; under the debug switch
      // the region's outline is shown first, before its front is entered.
      if (fdrawing* pane = p.status_drawing) {
        if (grid_debug()) {
          char label[32];
          std::snprintf(label, sizeof label, "REGION %d", r);
          pane->uselist(1);
          status_pane().region(d, *pane, &p, r);
          pane->textalign(0, 0);
          pane->labelat(dpoint{0, 0}, label);
        }
        pane->merge();
        pane->explode();
      }

      // Each node once, in the order first met: a mark per target node, not a search
      // of the list, which made a long boundary quadratic. The marks are cleared again
      // node by node below, so that many regions do not each clear the whole mesh's.
      if (listed.size() < static_cast<size_t>(t.NODES) + 1) listed.resize(static_cast<size_t>(t.NODES) + 1, 0);
      const auto list = [&](int n) {
        if (n >= 1 && n <= t.NODES && listed[n]) return;
        if (n >= 1 && n <= t.NODES) listed[n] = 1;
        else if (feature_nodes[r].find(n)) return;
        feature_nodes[r].push(n);
      };
      for (int k = 1; k <= d.edges.used; ++k) {
        const edgerec& e = d.edges(k);
        if (!e.live() || (e.left_region != r && e.right_region != r) || k > t.blist.length()) continue;
        const lvector& nodes = t.blist[k];
        for (int j = 1; j <= nodes.length(); ++j) list(nodes[j]);
      }
      for (int k = 1; k <= d.joint_nodes.length(); ++k) {
        int g = d.joint_nodes[k];
        if (d.find_region(t.POS[g]) == r) list(g);
      }
      for (int k = 1; k <= feature_nodes[r].length(); ++k) {
        const int n = feature_nodes[r][k];
        if (n >= 1 && n <= t.NODES) listed[n] = 0;
      }

      const int first_cell = t.NCELLS + 1;
      if ((d.aligned_regions.find(r) || d.merged_regions.find(r)) && meshed_below(surface_number, r)) {
        // Copied from the matching region of the sheet below instead of grown.
        align_sheet(surface_number, r);
      } else if (!enter_and_grow(display, surface_number)) {
        raise_stop(p);
        break;
      }
      if (surface_number == 0) {
        // Each region's mesh is shown as it is made; the debug switch and a Domain
        // Review stop on it.
        int c = R.tag > 0 ? R.tag : R.base > 0 ? R.base : R.number;
        char label[300], text[300];
        if (R.name.length() > 0) {
          std::snprintf(label, sizeof label, "Region %d %s", c, R.name.c_str());
          std::snprintf(text, sizeof text, "Region %d\n%s", c, R.name.c_str());
        } else {
          std::snprintf(label, sizeof label, "Region %d", c);
          std::snprintf(text, sizeof text, "Region %d", c);
        }
        show_region(canvas(), r, first_cell, label);
        // A picture like the domain's: a run nobody answers logs it and goes on.
        if (grid_debug() || p.domain_only) pdedat::pause_quit(&p, text, 1);
      }
    }
    if (p.stoplevel.load() > 0) {
      raise_stop(p);
      break;
    }
  }
  if (p.stoplevel.load() == 0) {
    t.resolve_nabors2();
    if (bent_surface_seen_) refuse_crossed_cells();
    remove();
  }
  if (p.stoplevel.load() > 0) return false;

  // Interior points the front did not reach: split the triangle that holds each one.
  for (int k = 1; k <= d.joint_nodes.length(); ++k) {
    int g = d.joint_nodes[k];
    if (t.NODECELLS[g].length() > 0) continue;
    t.NODEFLAGS[g] &= static_cast<uint16_t>(~kInUse);
    double best = 1e300;
    int cell = 0;
    for (int c = 1; c <= t.NCELLS; ++c) {
      if (!t.cell_in_use(c)) continue;
      double m = intri_points(t.POS[t.NODIX(c, 1)], t.POS[t.NODIX(c, 2)], t.POS[t.NODIX(c, 3)], t.POS[g]);
      if (m < best) {
        best = m;
        cell = c;
      }
    }
    if (cell > 0 && best < 1e-6) {
      t.split_tri_at_node(cell, g);
      t.NODEFLAGS[g] |= kInUse;
    }
    if (!t.node_in_use(g)) {
      std::fprintf(thread_out(), "UNLINKED FIXED POINT! Node=%d \n ", g);
      for (int j = 1; j <= t.jnodes.length(); ++j) {
        if (t.jnodes[j] != g) continue;
        const jointrec& J = d.joints(j);
        char text[200];
        std::snprintf(text, sizeof text, "Unlinked Node at (%g,%g)!\nIs it Outside Domain?", J.position.x, J.position.y);
        Thrower::parse_error(J.source, text);
      }
    }
  }

  lvector around;
  for (int n = 1; n <= t.NODES; ++n) {
    if (!t.node_in_use(n)) continue;
    t.node_nabors(around, n);
    if (around.length() == 0) {
      FILE* out = thread_out();
      std::fprintf(out, "NODE %d HAS NO LINKS!\n", n);
      t.print(out, "BAD LINKS", 0);
      return false;
    }
    double mean = 0;
    for (int j = 1; j <= around.length(); ++j) mean += distance(t.POS[n], t.POS[around[j]]);
    mean /= around.length();
    for (int j = 1; j <= around.length(); ++j) {
      if (distance(t.POS[n], t.POS[around[j]]) < 1e-6 * mean) {
        char text[200];
        std::snprintf(text, sizeof text, "Sheet %d Node %d Duplicates Node %d", surface_number, n, around[j]);
        t.pause_quit(text);
      }
    }
  }
  return true;
}

bool nodefront2::enter_and_grow(const char* display, int surface_number) {
  TRACE("nodefront2::enter_and_grow");
  pderec& p = *problem;
  compmesh& t = *target_mesh;
  ::domain& d = *domain;
  const int r = region;
  curved_surface = p.dimension == 3 && surface_slope && surface_bend &&
                   !(r <= d.tabled_regions.length() && d.tabled_regions[r]) && surface_bend->op == vector &&
                   !(is_zero_tree(surface_bend->child1) && is_zero_tree(surface_bend->child3));
  if (bends_too_sharply()) bent_surface_seen_ = true;

  // Distinct boundary nodes are distinct front nodes: a feature finer than the domain's
  // point tolerance (a tiny fillet) has boundary nodes closer than it, and merging them
  // made segments from a node to itself.
  double shortest = d.bounds.fuzz;
  for (int k = 1; k <= d.edges.used; ++k) {
    const edgerec& e = d.edges(k);
    if (!e.live() || k > t.blist.length() || (e.left_region != r && e.right_region != r)) continue;
    const lvector& n = t.blist[k];
    for (int j = 1; j < n.length(); ++j) {
      const double l = distance(t.POS[n[j]], t.POS[n[j + 1]]);
      if (l > 0) shortest = std::min(shortest, l);
    }
  }
  node_hash front_nodes;
  front_nodes.reset(std::min(d.bounds.fuzz, 0.1 * shortest));
  for (int k = 1; k <= d.edges.used; ++k) {
    const edgerec& e = d.edges(k);
    if (!e.live() || k > t.blist.length()) continue;
    const lvector& n = t.blist[k];
    if (e.left_region == r)
      for (int j = 1; j < n.length(); ++j) activate(n[j], n[j + 1], front_nodes, k);
    if (e.right_region == r)
      for (int j = 1; j < n.length(); ++j) activate(n[j + 1], n[j], front_nodes, k);
  }
  if (surface_number == 0) size_features();
  if (!bifurcate()) {
    // The broken region stays unmeshed; its front is dropped for the next one.
    for (int s = 1; s <= front_mesh->NCELLS; ++s) front_mesh->CELLFLAGS[s] &= static_cast<uint16_t>(~kInUse);
    for (int n = 1; n <= front_mesh->NODES; ++n) front_mesh->drop_node(n);
    compress(cell_map_, node_map_);
    return true;
  }
  // On a surface of an extrusion a region's rim may lie off the region's own surface:
  // beside a layer merged away it lies on the surface below, so that the surface steps
  // down there. The front grows as seen on the region's own surface, its rim nodes
  // lifted straight onto it, while the triangles keep the rim's own nodes: the step is
  // taken within the first row of triangles, each of a fair shape in the plan.
  if (p.dimension == 3 && surface_number > 0) lift_rim();
  front_mesh->resolve_nabors1();
  t.find_bounds();
  return growfront2(display, r);
}

void nodefront2::lift_rim() {
  TRACE("nodefront2::lift_rim");
  if (!surface || !surface_slope || !problem->evals[0]) return;
  compmesh& f = *front_mesh;
  const double tol = domain->bounds.fuzz;
  for (int n = 1; n <= f.NODES; ++n) {
    if (!f.node_in_use(n)) continue;
    dpoint3 q = f.POS[n];
    push_along_normal(q, surface, surface_slope, dpoint3{0, 0, 1}, f.SCALE[n], *problem->evals[0]);
    if (std::isfinite(q.z) && std::fabs(q.z - f.POS[n].z) > tol) {
      f.POS[n].z = q.z;
      rim_lifted = true;
    }
  }
}

bool nodefront2::growfront2(const char* display, int r) {
  TRACE("nodefront2::growfront2");
  // Each region's pictures start from the script's view: a view turned or placed for an
  // earlier picture is not carried over.
  problem->views[1] = problem->views[0];
  front_mesh->display = display;
  region = r;
  if (grid_debug()) show_shell(canvas(), nullptr);
  if (front_mesh->NODES > 0) {
    if (r >= 1 && r <= feature_nodes.length())
      feature_grid_.build(feature_nodes[r], target_mesh->POS, target_mesh->SCALE);
    build_scales();
    clearance = 0.5;
    front_area_ = area_guard ? enclosed_area() : 1;
    made_area_ = 0;
    step_factor_ = 1;
    // A front that encloses nothing (entered clockwise) cannot close: it is not grown.
    if (front_area_ > 0)
      while (linkup() > 0 && !overgrown()) {
      }
    feature_grid_.clear();
    compress(cell_map_, node_map_);
  }
  // A debug picture, not a failure: a run nobody answers logs it and goes on, as the 3-D
  // mesher's debug pause does; the pause below on a front left open ends such a run.
  if (grid_debug()) {
    if (auto* shown = dynamic_cast<fdrawing*>(canvas())) shown->merge();
    pdedat::pause_quit(problem, display ? display : "", 1);
  }
  if (front_mesh->NODES > 0) {
    show_mesh(canvas(), nullptr, 0);
    if (bends_too_sharply()) {
      const int n = finest_front_node();
      refuse_bend(n > 0 ? front_mesh->POS[n] : dpoint3{});
    }
    if (refuse_unclosed_) refuse_unclosed();
    target_mesh->pause_quit("Frontal Mesh not Closed!");
  }
  return problem->stoplevel.load() == 0 && front_mesh->NODES == 0;
}

int nodefront2::linkup() {
  TRACE("nodefront2::linkup");
  compmesh& f = *front_mesh;
  compmesh& t = *target_mesh;
  node_resize();
  cell_resize();
  int total = 0;
  for (;;) {
    ready_queue_.clear();
    queue_on_ = use_grid;
    for (int n = 1; n <= f.NODES; ++n) vertex_data(n);
    lay_grid();
    int successes = 0, live = 0;
    for (;;) {
      double best = 0;
      int v = pick_vertex(best, live);
      if (v < 1) break;
      vertex_ready[v] = 0;
      const palette& pens = palette::standard();
      step_pen_ = pens.green;
      bool made = easy_links(v);
      if (!made) {
        step_pen_ = pens.blue;
        made = link_vertex(v);
      }
      if (!made) {
        step_pen_ = pens.yellow;
        made = close_link(v, 1.42);
      }
      if (!made) {
        step_pen_ = pens.orange;
        made = advance(v, -0.999);
        // Each advance is shown as it is made.
        if (made && grid_debug())
          if (auto* shown = dynamic_cast<fdrawing*>(canvas())) shown->merge();
      }
      if (made) {
        ++successes;
        show_progress(problem, target_mesh);
      }
      if (t.busiest_node > 0) {
        const dpoint3 at = t.POS[t.busiest_node];
        if (bends_too_sharply()) refuse_bend(at);
        show_mesh(canvas(), &at, t.NODECELLS[t.busiest_node].length() > 0 ? t.NODECELLS[t.busiest_node][1] : 0);
        char text[300];
        std::snprintf(text, sizeof text,
                      "Recursive Gridding at (%g,%g)\nThe gridder seems to be overlaying\nmultiple cells on the "
                      "same area.",
                      at.x, at.y);
        t.pause_quit(text);
        t.busiest_node = 0;
      }
      if ((successes & 255) == 0) t.test_interrupt();
      if (overgrown()) break;
    }
    if (live < f.NODES / 2) {
      compress(cell_map_, node_map_);
      // The vertex rows are not renumbered: no slot may keep a dead node's ready flag.
      vertex_ready.fill(0);
    }
    if (successes == 0 && live > 0 && step_factor_ <= kLeastStep && !overgrown()) successes = clip_ears();
    total += successes;
    if (overgrown()) break;
    if (successes == 0) {
      if (live == 0 || step_factor_ <= kLeastStep) break;
      step_factor_ *= 0.5;
    }
  }
  grid_.clear();
  queue_on_ = false;
  ready_queue_.clear();
  return total;
}

void nodefront2::refuse_unclosed() {
  TRACE("nodefront2::refuse_unclosed");
  const compmesh& f = *front_mesh;
  const ::domain& d = *domain;
  const int stuck = finest_front_node();
  const dpoint3 at = stuck > 0 ? f.POS[stuck] : dpoint3{};
  int nearest = 0;
  double best = 1e300;
  for (int k = 1; k <= d.edges.used; ++k) {
    const edgerec& e = d.edges(k);
    if (!e.live() || (e.left_region != region && e.right_region != region)) continue;
    dpoint3 on = at;
    const double r = edges::edge_distance(e, d.joints, at, on, d.bounds.fuzz);
    if (nearest == 0 || r < best) {
      best = r;
      nearest = k;
    }
  }
  raise_stop(*problem);
  const int r = region >= 1 && region <= d.regions.used && d.regions(region).base > 0 ? d.regions(region).base : region;
  char text[500];
  std::snprintf(text, sizeof text,
                "Frontal Mesh not Closed!\nThe mesh of Region %d could not be closed near (%g,%g)\nGive the cells "
                "room there: make the small features of this boundary larger, or ask for smaller cells there "
                "(MESH_SPACING)",
                r, at.x, at.y);
  Thrower::parse_error(nearest > 0 ? d.edges(nearest).source : textlocator{}, text);
}

int nodefront2::finest_front_node() const {
  // The front stops where its cells are finest: at the small feature that asked for them.
  const compmesh& f = *front_mesh;
  int stuck = 0;
  for (int n = 1; n <= f.NODES; ++n)
    if (f.node_in_use(n) && (stuck == 0 || f.SCALE[n] < f.SCALE[stuck])) stuck = n;
  return stuck;
}

bool nodefront2::bends_too_sharply() const {
  // Only a surface the script wrote, bent within the region, can be the cause: a plane
  // region's failures are its boundary's.
  return curved_surface && domain && domain->surface_number > 0 && domain->surface_location.line > 0;
}

void nodefront2::refuse_bend(const dpoint3& stopped) {
  TRACE("nodefront2::refuse_bend");
  ::domain& d = *domain;
  // A front node pushed onto the surface may have left the region's plan: the place
  // told is then the nearest point of the region's boundary.
  dpoint3 at = stopped;
  if (d.find_region(stopped) != region) {
    double best = 1e300;
    for (int k = 1; k <= d.edges.used; ++k) {
      const edgerec& e = d.edges(k);
      if (!e.live() || (e.left_region != region && e.right_region != region)) continue;
      dpoint3 on = stopped;
      const double r = edges::edge_distance(e, d.joints, stopped, on, d.bounds.fuzz);
      if (r < best) {
        best = r;
        at = on;
      }
    }
  }
  raise_stop(*problem);
  const int r = region >= 1 && region <= d.regions.used && d.regions(region).base > 0 ? d.regions(region).base : region;
  char surface_text[80];
  if (d.surface_name.length() > 0) std::snprintf(surface_text, sizeof surface_text, "Surface '%.48s'", d.surface_name.c_str());
  else std::snprintf(surface_text, sizeof surface_text, "Surface %d", d.surface_number);
  char text[500];
  std::snprintf(text, sizeof text,
                "%s bends too sharply for the cells of Region %d near (%g,%g): its mesh there could not be "
                "made\nAsk for smaller cells in the region (MESH_SPACING, or a larger NGRID), or make the surface "
                "smoother",
                surface_text, r, at.x, at.y);
  Thrower::parse_error(d.surface_location, text);
}

void nodefront2::refuse_crossed_cells() {
  TRACE("nodefront2::refuse_crossed_cells");
  const compmesh& t = *target_mesh;
  for (int c = 1; c <= t.NCELLS; ++c) {
    if (!t.cell_in_use(c)) continue;
    // A surface z = f(x, y) is seen whole from above: each of its cells keeps its turn
    // in the plan, and meets each neighbour on a side both list.
    const dpoint3 &a = t.POS[t.NODIX(c, 1)], &b = t.POS[t.NODIX(c, 2)], &e = t.POS[t.NODIX(c, 3)];
    bool crossed = (b.x - a.x) * (e.y - a.y) - (b.y - a.y) * (e.x - a.x) <= 0;
    for (int k = 1; k <= 3 && !crossed; ++k) {
      const int n = t.NABOR(c, k);
      crossed = n > 0 && (n > t.NCELLS || !t.cell_in_use(n) || t.nabor_index(n, c) == 0);
    }
    if (!crossed) continue;
    region = t.CELLREG[c];
    refuse_bend((a + b + e) / 3);
  }
}

double nodefront2::enclosed_area() const {
  const compmesh& f = *front_mesh;
  double sum = 0;
  for (int s = 1; s <= f.NCELLS; ++s) {
    if (!f.cell_in_use(s)) continue;
    // In the mapping plane: the x-y plane of a plane or surface mesh, a wall's own plane.
    const dpoint a = mapped_point(f.POS[f.NODIX(s, 1)]), b = mapped_point(f.POS[f.NODIX(s, 2)]);
    sum += 0.5 * (a.x * b.y - b.x * a.y);
  }
  return sum;
}

bool nodefront2::overgrown() const {
  // The triangles tile the enclosed area exactly up to round-off.
  return area_guard && made_area_ > front_area_ * (1 + 1e-6);
}

namespace {

// Queue order: a larger cosine first, then the lower node number.
bool later_in_queue(const std::pair<double, int>& a, const std::pair<double, int>& b) {
  return a.first < b.first || (a.first == b.first && a.second > b.second);
}

}  // namespace

void nodefront2::queue_vertex(int n) {
  // A cosine of -2 or less (or not a number) is never picked.
  if (!queue_on_ || !vertex_ready[n] || !(vertex_cos[n] > -2)) return;
  ready_queue_.emplace_back(vertex_cos[n], n);
  std::push_heap(ready_queue_.begin(), ready_queue_.end(), later_in_queue);
}

int nodefront2::pick_vertex(double& best, int& live) const {
  const compmesh& f = *front_mesh;
  best = -2;
  live = 0;
  if (queue_on_) {
    while (!ready_queue_.empty()) {
      const auto [c, i] = ready_queue_.front();
      std::pop_heap(ready_queue_.begin(), ready_queue_.end(), later_in_queue);
      ready_queue_.pop_back();
      if (f.node_in_use(i) && vertex_ready[i] && vertex_cos[i] == c) {
        best = c;
        return i;
      }
    }
    for (int i = 1; i <= f.NODES; ++i) live += f.node_in_use(i);
    return 0;
  }
  int v = 0;
  for (int i = 1; i <= f.NODES; ++i) {
    if (!f.node_in_use(i)) continue;
    ++live;
    if (vertex_ready[i] && vertex_cos[i] > best) {
      best = vertex_cos[i];
      v = i;
    }
  }
  return v;
}

void nodefront2::expected_area() {
  TRACE("nodefront2::expected_area");
  compmesh& t = *target_mesh;
  const ::domain& d = *domain;
  double sum = 0;
  for (int r = d.regions.used; r >= 1; --r) {
    if (d.regions(r).kind != includereg) continue;
    for (int k = 1; k <= d.edges.used; ++k) {
      const edgerec& e = d.edges(k);
      if (!e.live() || k > t.blist.length()) continue;
      double sign = e.left_region == r ? 1 : e.right_region == r ? -1 : 0;
      if (sign == 0) continue;
      const lvector& n = t.blist[k];
      for (int j = 1; j < n.length(); ++j) {
        const dpoint3 &a = t.POS[n[j]], &b = t.POS[n[j + 1]];
        sum += sign * 0.5 * (b.y - a.y) * (b.x + a.x);
      }
    }
  }
  t.expected_measure = sum;
}

void nodefront2::remove() {
  TRACE("nodefront2::remove");
  compmesh& t = *target_mesh;
  for (int c = 1; c <= t.NCELLS; ++c) {
    if (!t.cell_in_use(c)) continue;
    for (int k = 1; k <= 3; ++k) {
      if (t.NABOR(c, k) != 0) continue;
      int a = t.NODIX(c, tri_side_nodes[1][k][1]), b = t.NODIX(c, tri_side_nodes[1][k][2]);
      if (t.NODEKIND[a] != interior_node && t.NODEKIND[b] != interior_node) continue;
      dpoint3 mid = 0.5 * (t.POS[a] + t.POS[b]);
      show_mesh(canvas(), &mid, c);
      char text[200];
      std::snprintf(text, sizeof text, "Bad Link at (%g,%g,%g)", mid.x, mid.y, mid.z);
      t.pause_quit(text);
    }
  }
}
