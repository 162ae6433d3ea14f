// The boundary tables of the current mesh: per variable the value, load, normal and
// continuity nodes, the natural, jump and imposed cells, the periodic nodes and the
// boundary bits of the cell flags.
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/bcvector.h"
#include "engine/expr/formulas.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"

namespace {

// Rebuilds the lists and cell flags that assembly runs over, from the mesh and the conditions of
// the domain. After emptying the tables, a loop over boundary nodes sorts each nodal variable's
// condition by kind, and a loop over cells then sets the flags and collects natural and jump
// cells. Node and condition lists are filled in pairs, so entry i of one belongs to entry i of the
// other. The tables hold node and cell numbers and have to be built again when the mesh changes.
int kind_of(const formulas& f, int bc) {
  // Numbers outside the table, including the 0 of a missing condition, read as nobc and so match
  // none of the kinds tested later.
  return bc >= 1 && bc <= f.bc_table.used ? f.bc_table.items[bc]->kind : nobc;
}

// Freeze conditions count as values here, so their nodes enter value_nodes and their rows are
// cleared like the others.
bool is_value_kind(int kind) {
  return kind == valuebc || kind == valuept || kind == freezebc || kind == velocitybc || kind == velocitypt;
}

// The periodic record number of the node's entity (0 for none).
int entity_periodic(const compmesh& m, int node) {
  const domain& d = *m.domain;
  const int k = m.KINDEX[node];
  switch (m.NODEKIND[node]) {
    case joint_node:
      return k >= 1 && k <= d.joints.used ? d.joints(k).periodic : 0;
    case edge_node:
      return k >= 1 && k <= d.edges.used ? d.edges(k).periodic : 0;
    case face_node:
      return k >= 1 && k <= d.faces.used ? d.faces(k).periodic : 0;
    default:
      return 0;
  }
}

void reset(lvector2& table, int n) {
  table.resize(n);
  // The lists are only pushed to afterwards, so each must start empty or the nodes of the previous
  // mesh would remain.
  for (int v = 1; v <= n; ++v) table[v].resize(0);
}

}  // namespace

namespace operate {

void tabulate_bcs(pderec* p) {
  TRACE("operate::tabulate_bcs");
  compmesh& m = problem_mesh(p);
  ++p->shares.stamp;  // the jump cells may change
  const domain& d = *m.domain;
  const formulas& f = *p->formulas;
  const int nv = p->n_vars;
  for (lvector2* t : {&p->value_nodes, &p->value_bcs, &p->load_nodes, &p->load_bcs, &p->normal_nodes,
                      &p->normal_bcs, &p->continuity_nodes})
    reset(*t, nv);
  p->natural_cells.resize(0);
  p->jump_cells.resize(0);
  p->imposed_cells.resize(0);
  p->periodic_nodes.resize(0);
  const bool periodic_mesh = d.periodics.count > 0 && m.image_on;
  lvector& jumps = m.scratch[0];
  for (int i = 1; i <= m.NODES; ++i) {
    const int kind = m.NODEKIND[i];
    if (kind == interior_node || !m.node_in_use(i)) continue;
    const int entity = m.KINDEX[i];
    // The image table can be shorter than the node list; nodes beyond its end count as having no
    // image.
    const int image = i <= m.IMAGE.length() ? m.IMAGE[i] : 0;
    if (periodic_mesh && image > 0 && entity_periodic(m, i) > 0) {
      p->periodic_nodes.push(i);
      // Folding rows and averaging values both treat the two nodes as a pair, so the link has to
      // lead back to the same node.
      if (m.IMAGE[image] != i) Thrower::internal_error("IMAGE NODES NOT RECIPROCAL");
    }
    jumps.resize(0);
    for (int j = 1; j <= nv; ++j) {
      if (!nodal_variable(p, j)) continue;
      int bc = 0;
      // Joints, and edges in 3D, are looked up with the node as well as the entity, while an edge
      // in 2D or a face needs only the entity number.
      if (kind == joint_node) bc = m.joint_node_bcindex(i, entity, j, f);
      else if (kind == edge_node) bc = m.dim == 3 ? m.edge_node_bcindex(i, entity, j, f) : d.edge_bcindex(entity, j, f);
      else if (kind == face_node) bc = d.face_bcindex(entity, j, f);
      else Thrower::internal_error("BC on interior node");
      const int bk = kind_of(f, bc);
      if (is_value_kind(bk)) {
        p->value_nodes[j].push(i);
        p->value_bcs[j].push(bc);
      } else if (bk == normalbc || bk == tanglbc) {
        // Several sides can meet at a joint or a 3D edge, where no single normal or tangent
        // exists, so such nodes are left out.
        if (kind != joint_node && !(m.dim == 3 && kind == edge_node)) {
          p->normal_nodes[j].push(i);
          p->normal_bcs[j].push(bc);
        }
      } else if (bk == loadpt) {
        p->load_nodes[j].push(i);
        p->load_bcs[j].push(bc);
      } else if (bk == jumpbc) {
        jumps.push(j);
      }
    }
    // Variables without a jump of their own stay continuous across the pair; a load
    // at the pair's point is put in once, at the twin whose row carries both.
    if (jumps.length() > 0 && image > 0 && i < image)
      for (int j = 1; j <= nv; ++j) {
        if (!nodal_variable(p, j) || jumps.find(j)) continue;
        p->continuity_nodes[j].push(i);
        lvector& loads = p->load_nodes[j];
        // Nodes are visited in rising order, so a load of this node can only be the last entry.
        // Taking it off here leaves the load at the other twin, and the condition list is cut to
        // the same length to keep the pairs matched.
        if (loads.length() == 0 || loads[loads.length()] != i) continue;
        loads.resize(loads.length() - 1);
        p->load_bcs[j].resize(loads.length());
      }
  }
  const constraintvector& constraints = f.constraint_table;
  for (int c = 1; c <= m.NCELLS; ++c) {
    if (!m.cell_in_use(c)) continue;
    // Only the bits set from boundary data are cleared and the other flags survive. Without this
    // step, a cell that has lost its boundary side would keep its old marks.
    m.CELLFLAGS[c] &= static_cast<uint16_t>(~(tagged_cell | constraint_cell | 0x20 | natural_cell | jump_cell));
    bool natural = false, jump = false;
    for (int s = 1; s <= m.dim + 1; ++s) {
      const int id = m.BDID(c, s);
      if (id <= 0) continue;
      m.CELLFLAGS[c] |= tagged_cell;
      for (int j = 1; j <= nv; ++j) {
        const int bc = m.dim == 1 ? d.joint_bcindex(id, j, f) : (m.dim == 2 ? d.edge_bcindex(id, j, f) : d.face_bcindex(id, j, f));
        const int bk = kind_of(f, bc);
        // The results are gathered over all sides and variables before anything is pushed, so a
        // cell with two natural sides is listed once.
        natural = natural || bk == naturalbc;
        jump = jump || bk == jumpbc;
      }
    }
    if (natural) {
      m.CELLFLAGS[c] |= natural_cell;
      p->natural_cells.push(c);
    }
    if (jump) {
      m.CELLFLAGS[c] |= jump_cell;
      p->jump_cells.push(c);
    }
    const int r = m.CELLREG[c];
    for (int k = 1; k <= constraints.used; ++k) {
      const constraintrec& C = *constraints.items[k];
      bool in = C.volume_regions.test(r);
      // A surface constraint needs both the cell's region and one of its sides: a cell in a listed
      // region without a side on the constraint's edges or faces stays unmarked.
      if (!in && C.surface_regions.test(r)) {
        const bitvector& sides = m.dim == 3 ? C.faces : C.edges;
        for (int s = 1; s <= m.dim + 1 && !in; ++s) in = m.BDID(c, s) > 0 && sides.test(m.BDID(c, s));
      }
      // The bit says that at least one constraint reaches the cell, not which one.
      if (in) m.CELLFLAGS[c] |= constraint_cell;
    }
  }
}

}  // namespace operate
