// The unknowns of a problem on its mesh and the sparse structure of its system: the
// node-variable table, the node graph with periodic links, renumbering and the rows.
#include "engine/fem/loading.h"

#include <algorithm>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/basisinfo.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"

namespace {

void link(SparseMx& m, int r, int key) { m.row[r].store_sorted(key, 0); }

// Row r of the graph: the listed keys sorted, each once, with zero values.
void set_row(SparseMx& links, int r, lvector& keys) {
  std::sort(keys.buf + 1, keys.buf + 1 + keys.length());
  keys.resize(static_cast<int>(std::unique(keys.buf + 1, keys.buf + 1 + keys.length()) - (keys.buf + 1)));
  ldvector& row = links.row[r];
  row.resize(keys.length(), -1);
  for (int i = 1; i <= keys.length(); ++i) {
    row.keys[i] = keys[i];
    row.values[i] = 0;
  }
}

void elapsed(pderec* p, int k) {
  if (k % 4096 == 0) pdedat::elapsed_status(p, 0);
}

}  // namespace

namespace loading {

void link_matrix(pderec* p, SparseMx& links, int nodes, int basis) {
  TRACE("loading::link_matrix");
  compmesh& m = problem_mesh(p);
  const int npc = basisinfo.nodes[basis];
  links.resize(nodes, -1);
  lvector& merged = m.scratch[0];
  // A node shared by many cells is listed once: seen[n] == k marks it taken for row k,
  // so the sort meets each neighbour once instead of once per cell.
  lvector seen(m.NODES, m.NODES);
  for (int k = 1; k <= nodes; ++k) {
    merged.resize(0);
    if (!m.node_in_use(k)) {
      merged.push(k);
    } else {
      const lvector& cells = m.NODECELLS[k];
      for (int i = 1; i <= cells.length(); ++i)
        for (int j = 1; j <= npc; ++j) {
          const int n = m.NODIX(cells[i], j);
          if (n <= 0) continue;
          if (n <= seen.length()) {
            if (seen[n] == k) continue;
            seen[n] = k;
          }
          merged.push(n);
        }
    }
    set_row(links, k, merged);
    elapsed(p, k);
  }
  // A periodic node's row takes everything its image's cells touch, and back.
  const lvector& periodic = p->periodic_nodes;
  for (int i = 1; i <= periodic.length(); ++i) {
    const int pn = periodic[i];
    const int q = pn >= 1 && pn <= m.IMAGE.length() ? m.IMAGE[pn] : 0;
    if (q <= 0) {
      m.print(thread_out(), "BAD IMAGES", 0);
      Thrower::internal_error("BAD PERIODIC IMAGE TABLE");
    }
    const lvector& cells = m.NODECELLS[pn];
    for (int c = 1; c <= cells.length(); ++c)
      for (int j = 1; j <= npc; ++j) {
        const int f = m.NODIX(cells[c], j);
        if (f <= 0) continue;
        link(links, q, f);
        link(links, f, q);
        const int g = f <= m.IMAGE.length() ? m.IMAGE[f] : 0;
        if (g > 0) {
          link(links, q, g);
          link(links, g, q);
        }
      }
  }
  // An interface flux reads both sides: a jump node's row takes the twins of the
  // interface nodes its cells hold, and they take it.
  for (int k = 1; k <= nodes && k <= m.IMAGE.length(); ++k) {
    if (!m.node_in_use(k) || !(m.NODEFLAGS[k] & kJumpNode)) continue;
    const lvector& cells = m.NODECELLS[k];
    for (int c = 1; c <= cells.length(); ++c)
      for (int j = 1; j <= npc; ++j) {
        const int f = m.NODIX(cells[c], j);
        if (f <= 0 || f > m.IMAGE.length() || !(m.NODEFLAGS[f] & kJumpNode)) continue;
        const int g = m.IMAGE[f];
        if (g <= 0 || g == f || g > nodes) continue;
        link(links, k, g);
        link(links, g, k);
      }
  }
}

void link_matrix(pderec* p, SparseMx& links, lvector& nodes, lvector& position, int region, int basis) {
  TRACE("loading::link_matrix");
  compmesh& m = problem_mesh(p);
  const int npc = basisinfo.nodes[basis];
  nodes.resize(0);
  position.resize(m.NODES);
  for (int k = 1; k <= m.NODES; ++k) position[k] = 0;
  if (region == 0) {
    for (int k = 1; k <= m.NODES; ++k) {
      nodes.push(k);
      position[k] = k;
    }
  } else {
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_select(c, region)) continue;
      for (int j = 1; j <= npc; ++j) {
        const int n = m.NODIX(c, j);
        if (n > 0 && position[n] == 0) position[n] = nodes.push(n);
      }
    }
  }
  links.resize(nodes.length(), -1);
  lvector& merged = m.scratch[0];
  for (int i = 1; i <= nodes.length(); ++i) {
    const int k = nodes[i];
    merged.resize(0);
    const lvector& cells = m.NODECELLS[k];
    for (int c = 1; c <= cells.length(); ++c) {
      if (!m.cell_select(cells[c], region)) continue;
      for (int j = 1; j <= npc; ++j) {
        const int n = m.NODIX(cells[c], j);
        if (n > 0 && position[n] > 0) merged.push(position[n]);
      }
    }
    set_row(links, i, merged);
    elapsed(p, i);
  }
}

void map_matrix(pderec* p, int status) {
  TRACE("loading::map_matrix");
  p->tstate.step_built = false;  // new structure: a time step's matrix is made anew
  compmesh& m = problem_mesh(p);
  const int nodes = m.NODES;
  const int nv = p->n_vars;
  const nvector& active = p->eq_vars;
  // 1. Which active nodal variables have an unknown at each node.
  p->node_vars.Resize(nodes, std::max(nv, 1), -1);
  p->node_vars.fill(0);
  p->node_blocks.resize(nodes);
  int nodal = 0;
  for (int k = 1; k <= nodes; ++k) {
    int count = 0;
    const lvector& cells = m.NODECELLS[k];
    for (int a = 1; a <= active.length(); ++a) {
      const int v = active[a];
      if (!operate::nodal_variable(p, v)) continue;
      bool defined = false;
      for (int c = 1; c <= cells.length() && !defined; ++c) {
        const int r = m.CELLREG[cells[c]];
        const bvector2& flags = p->var_flags;
        defined = v > flags.length() || r > flags[v].length() || flags[v][r] != 0;
      }
      if (defined) p->node_vars(k, ++count) = static_cast<uint8_t>(v);
    }
    // The list in increasing variable order.
    std::sort(&p->node_vars(k, 1), &p->node_vars(k, 1) + count);
    p->node_blocks[k] = static_cast<uint8_t>(count);
    nodal += count;
  }
  p->nodal_unknowns = nodal;
  // 2. Row-map sizes and the system size.
  const int nc = p->n_constraints;
  p->var_node_counts.resize(nv + (nc > 0 ? 1 : 0));
  int scalars = 0;
  for (int v = 1; v <= nv; ++v) p->var_node_counts[v] = operate::nodal_variable(p, v) ? nodes : 1;
  for (int a = 1; a <= active.length(); ++a)
    if (!operate::nodal_variable(p, active[a])) ++scalars;
  if (nc > 0) p->var_node_counts[nv + 1] = nc;
  p->node_and_scalar_unknowns = nodal + scalars;
  const int n = nodal + scalars + nc;
  p->system_size = p->work_size = n;
  // 3-4. Boundary tables and the node graph.
  operate::tabulate_bcs(p);
  link_matrix(p, p->node_links, nodes, m.basis);
  pdedat::do_status(p, status);
  // 5. Renumbering for a smaller bandwidth.
  const bool renumber = (p->REORDER && p->SYMMETRIC && !p->timedep) || p->BANDMIN;
  if (renumber) {
    p->node_links.renumbering(p->node_perm, p->node_order, p->DENSE != 0, p->owner ? p->owner->pool() : nullptr);
  } else {
    p->node_perm.resize(0);
    p->node_order.resize(0);
  }
  // 6. The row map, all empty; the pooled passes plan their rows anew.
  ++p->shares.stamp;
  p->rowmap.resize(p->var_node_counts.length());
  for (int v = 1; v <= p->var_node_counts.length(); ++v) {
    lvector& list = p->rowmap[v];
    list.resize(p->var_node_counts[v]);
    for (int i = 1; i <= list.length(); ++i) list[i] = 0;
  }
  // 7. Nodal rows, one diagonal block per node.
  cmatrix& A = p->system_matrix;
  A.problem = p;
  // The graph stays in natural order for the rest of the run; the rows take its
  // links at their new places.
  A.build_structure(p->rowmap, p->row_blocks, p->node_links, p->node_order, p->node_perm, p->node_vars, p->node_blocks,
                    n - nodal);
  pdedat::do_status(p, status);
  // 9. A scalar unknown couples with every unknown.
  int row = nodal;
  for (int a = 1; a <= active.length(); ++a) {
    const int v = active[a];
    if (operate::nodal_variable(p, v)) continue;
    ++row;
    p->rowmap[v][1] = row;
    A.row[row].resize(0, n);
    for (int i = 1; i <= n; ++i) {
      A.row[i].store_sorted(row, 0);
      if (i != row) A.row[row].store_sorted(i, 0);
    }
  }
  // 10. Constraint rows against the nodal and scalar unknowns, with their own diagonal.
  for (int c = 1; c <= nc; ++c) {
    const int r = nodal + scalars + c;
    p->rowmap[nv + 1][c] = r;
    ldvector& out = A.row[r];
    out.resize(0, nodal + scalars + 1);
    for (int i = 1; i <= nodal + scalars; ++i) {
      A.row[i].store_sorted(r, 0);
      out.store_sorted(i, 0);
    }
    out.store_sorted(r, 0);
  }
}

}  // namespace loading
