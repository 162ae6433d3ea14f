// Volume, surface and line integrals over the selected regions, faces and edges, the
// boundary positions of XBOUNDARY, YBOUNDARY and ZBOUNDARY, and the sets of regions,
// faces and edges that a constraint's integrals cover.
#include <cstdlib>

#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/constraints.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fitting.h"
#include "engine/expr/formulas.h"
#include "engine/expr/pdepool.h"
#include "engine/expr/pass_support.h"
#include "engine/fem/fit_ops.h"
#include "engine/fem/operate.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

bool in_set(const bitvector& set, int i) { return i >= 1 && i <= set.length() && set.test(i) != 0; }

// The argument as built for the cell's region.
tree* region_tree(const fitrec& f, int region) {
  tree* t = f.problem && f.problem->formulas
                ? fitting::find_fit_tree(f.problem->formulas->fit_table, f.index, region, 0)
                : nullptr;
  return t ? t : f.argument;
}

void poll(pderec* p, int cell) {
  if ((cell & 0xff) == 0 && p) pdedat::test_interrupt(p);
}

// Whether the cell lies to the left of the domain edge along its side (2-D).
bool left_of_edge(const compmesh& m, int cell, int side, int edge) {
  const dpoint3& a = m.POS[m.NODIX(cell, tri_rotation[side][2])];
  const dpoint3& b = m.POS[m.NODIX(cell, tri_rotation[side][3])];
  const dpoint3 middle{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
  dpoint3 centre{0, 0, 0};
  for (int v = 1; v <= 3; ++v) centre = centre + m.POS[m.NODIX(cell, v)] / 3.0;
  const dpoint t = edges::direction_at(m.domain->edges(edge), m.domain->joints, middle);
  return t.x * (centre.y - middle.y) - t.y * (centre.x - middle.x) > 0;
}

// The sum over the selected cells of the side integrals over the sides whose boundary
// id is in `ids`; a side between two selected cells counts half from each. A side on a
// JUMP or CONTACT interface has its points paired with the cell across, where a JUMP in
// the argument reads its far value. A side whose id is in `once` (a FEATURE line, one
// region on both sides) counts whole from the cell on the left of its edge alone, as
// a boundary between two regions counts from the first of them: the halves from both
// sides, their normals opposed, would cancel any flux through it.
double side_integral(const fitrec& f, evaluator& ev, const bitvector& ids, bool periodic_halves,
                     const bitvector* once) {
  pderec* p = f.problem;
  compmesh& m = problem_mesh(p);
  element& e = *ev.cur_elem;
  const int sides = m.dim + 1;
  evaluator far;
  element far_cell(e.basis);
  double total = 0;
  for (int c = 1; c <= m.NCELLS; ++c) {
    poll(p, c);
    if (!m.cell_in_use(c) || !in_set(f.regions, m.CELLREG[c])) continue;
    bool ready = false;
    for (int k = 1; k <= sides; ++k) {
      const int id = m.BDID(c, k);
      if (id <= 0 || !in_set(ids, id)) continue;
      const int link = m.NABOR(c, k);
      const int nb = periodic_halves ? std::abs(link) : link;
      const bool shared = nb > 0 && m.cell_in_use(nb) && in_set(f.regions, m.CELLREG[nb]);
      const bool whole = shared && once && m.domain && in_set(*once, id);
      if (whole && !left_of_edge(m, c, k, id)) continue;
      if (!ready) {
        m.cell_element(e, c);
        ev.surface_points(e);
        ready = true;
      }
      if (link < 0 && operate::jump_across(p, c, k) > 0) operate::pair_interface(p, ev, far, far_cell, c, k);
      double v = ev.surface_integral(region_tree(f, m.CELLREG[c]), k);
      if (shared && !whole) v *= 0.5;
      total += v;
    }
  }
  // The pairing ends with the points across.
  ev.across = nullptr;
  return total;
}

}  // namespace

double fit_ops::do_volint(fitrec& f, evaluator& ev) {
  TRACE("fitting::do_volint");
  pderec* p = f.problem;
  compmesh& m = problem_mesh(p);
  const int cells = m.NCELLS;
  auto selected = [&](int c) {
    return m.cell_in_use(c) && (f.regions.length() == 0 || in_set(f.regions, m.CELLREG[c]));
  };
  auto part = [&](evaluator& on, int c) {
    element& e = *on.cur_elem;
    m.cell_element(e, c);
    on.volume_points(e, e.basis);
    return on.volume_integral(region_tree(f, m.CELLREG[c]));
  };
  double total = 0;
  if (pdedat::pool_workers(p, cells) == 0) {
    for (int c = 1; c <= cells; ++c) {
      poll(p, c);
      if (selected(c)) total += part(ev, c);
    }
    return total;
  }
  // A history's integral at every step is a pass over the whole mesh: on the workers,
  // each cell's part kept and summed in cell order after, the same bits as above.
  dvector& parts = *p->vecpool.get_work(cells, cells);
  dvector2& solution = *ev.values;
  dvector2* rates = ev.rates;
  const double time = ev.time;
  try {
    pdedat::run_pool(p, cells, "dovolintthread", [&](int first, int last, int) {
      evaluator& w = pdedat::worker_evaluator(p, solution, time);
      w.rates = rates;
      for (int c = first; c <= last; ++c) {
        poll(p, c);
        if (selected(c)) parts[c] = part(w, c);
      }
    });
  } catch (...) {
    p->vecpool.put_work(&parts);
    throw;
  }
  for (int c = 1; c <= cells; ++c)
    if (selected(c)) total += parts[c];
  p->vecpool.put_work(&parts);
  return total;
}

double fit_ops::do_surfint(fitrec& f, evaluator& ev) {
  TRACE("fitting::do_surfint");
  // Periodic links count: a face between two selected cells is one face in total.
  return side_integral(f, ev, f.faces, true, nullptr);
}

double fit_ops::do_bdryint(fitrec& f, evaluator& ev) {
  TRACE("fitting::do_bdryint");
  if (problem_mesh(f.problem).dim == 1) return do_volint(f, ev);
  return side_integral(f, ev, f.edges, false, &f.edges2);
}

double fit_ops::find_bpos(fitrec& f, const dpoint3& at) {
  TRACE("fitrec::find_bpos");
  compmesh& m = problem_mesh(f.problem);
  // The coordinate sought: 0 x, 1 y, 2 z.
  const int want = f.kind == bxposop ? 0 : f.kind == byposop ? 1 : 2;
  auto coord = [](const dpoint3& q, int k) { return k == 0 ? q.x : k == 1 ? q.y : q.z; };
  if (m.dim == 2) {
    const int other = want == 0 ? 1 : 0;
    const double y = coord(at, other);
    for (int c = 1; c <= m.NCELLS; ++c) {
      if (!m.cell_in_use(c) || !in_set(f.regions, m.CELLREG[c])) continue;
      for (int k = 1; k <= 3; ++k) {
        if (!in_set(f.edges, m.BDID(c, k))) continue;
        const dpoint3& a = m.POS[m.NODIX(c, tri_rotation[k][2])];
        const dpoint3& b = m.POS[m.NODIX(c, tri_rotation[k][3])];
        const double ya = coord(a, other), yb = coord(b, other);
        if (y < std::min(ya, yb) || y > std::max(ya, yb)) continue;
        if (ya == yb) return coord(a, want);
        return coord(a, want) + (y - ya) / (yb - ya) * (coord(b, want) - coord(a, want));
      }
    }
    return 0;
  }
  if (m.dim != 3) return 0;
  // The point and the face projected onto the plane of the two given coordinates.
  const int u = want == 0 ? 1 : 0, v = want == 2 ? 1 : 2;
  auto flat = [&](const dpoint3& q) { return dpoint3{coord(q, u), coord(q, v), 0}; };
  const dpoint3 x = flat(at);
  for (int c = 1; c <= m.NCELLS; ++c) {
    if ((c & 0xff) == 0) pdedat::test_interrupt(f.problem);
    if (!m.cell_in_use(c) || !in_set(f.regions, m.CELLREG[c])) continue;
    for (int k = 1; k <= 4; ++k) {
      if (!in_set(f.faces, m.BDID(c, k))) continue;
      const uint8_t* t = tet_face_nodes[1][k];
      const dpoint3& a = m.POS[m.NODIX(c, t[1])];
      const dpoint3& b = m.POS[m.NODIX(c, t[2])];
      const dpoint3& d = m.POS[m.NODIX(c, t[3])];
      if (intri_points(flat(a), flat(b), flat(d), x) >= 0.001) continue;
      return coremesh::tri_interp(flat(a), coord(a, want), flat(b), coord(b, want), flat(d), coord(d, want), x);
    }
  }
  return 0;
}

namespace {

void add_set(bitvector& to, const bitvector& from) {
  for (int i = 1; i <= from.length() && i <= to.length(); ++i)
    if (from.test(i)) to.set(i);
}

}  // namespace

void fit_ops::find_integrals(constraintrec& r, tree* t) {
  if (!t || !r.problem) return;
  pderec* p = r.problem;
  formulas* forms = p->formulas;
  if (!forms) return;
  switch (t->op) {
    case volint:
    case surfint:
    case bdryint: {
      if (t->ivalue < 1 || t->ivalue > forms->fit_table.used) return;
      const fitrec& f = *forms->fit_table.record(t->ivalue);
      if (t->op == volint) {
        add_set(r.volume_regions, f.regions);
      } else {
        add_set(r.surface_regions, f.regions);
        add_set(r.faces, f.faces);
        add_set(r.edges, f.edges);
      }
      return;
    }
    case timeint:
      return;
    case param:
      find_integrals(r, forms->param_table.compartment_tree(t->ivalue, 0));
      return;
    case stageparam:
      find_integrals(r, forms->param_table.compartment_tree(p->stage >= 1 ? t->ivalue + p->stage - 1 : t->ivalue, 0));
      return;
    default:
      for (int i = 1; i <= t->arity && i <= 3; ++i) find_integrals(r, passes::child_slot(t, i));
  }
}

void fit_ops::map_constraint_fits(constraintrec& r) {
  TRACE("fitting::map_constraint_fits");
  pderec* p = r.problem;
  const domain* d = p ? p->domain : nullptr;
  if (p && p->mesh)
    if (compmesh* m = dynamic_cast<compmesh*>(p->mesh); m && m->domain) d = m->domain;
  const int regions = d ? d->regions.used : 0, faces = d ? d->faces.used : 0, edges = d ? d->edges.used : 0;
  for (bitvector* set : {&r.volume_regions, &r.surface_regions}) {
    set->resize(regions);
    set->clear();
  }
  r.faces.resize(faces);
  r.faces.clear();
  r.edges.resize(edges);
  r.edges.clear();
  find_integrals(r, r.formula);
}
