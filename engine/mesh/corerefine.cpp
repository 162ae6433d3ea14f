// Refinement by bisection in one and two dimensions: a line cell at its middle, a
// triangle pair across their shared longest side (no hanging nodes), a node put into
// a triangle, and the count of cells a refinement pass will touch.
#include <cstdlib>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/basisfun.h"
#include "engine/mesh/celltables.h"
#include "engine/mesh/coremesh.h"

namespace {

constexpr double kThird = 0.3333333333333333;

lcoords lerp(const lcoords& a, const lcoords& b, double t) {
  lcoords out;
  basisfun::lerp_coords(out, a, b, t);
  return out;
}

// The depth of the current chain of neighbour splits, per thread. On a plane mesh each
// neighbour split first has a longer side than the cell before it, so the chain ends; on
// a sharply bent surface the halves of a side pushed onto it can be as long as the side,
// and the chain went on until memory ran out.
thread_local int split_chain_depth = 0;
constexpr int kLongestSplitChain = 64;

struct split_chain_link {
  split_chain_link() { ++split_chain_depth; }
  ~split_chain_link() { --split_chain_depth; }
  split_chain_link(const split_chain_link&) = delete;
  split_chain_link& operator=(const split_chain_link&) = delete;
};

}  // namespace

int coremesh::split_cell(int cell) {
  switch (dim) {
    case 1:
      return split_cell1(cell);
    case 2:
      return split_cell2(cell, 1);
    case 3:
      return split_cell3(cell);
    default:
      Thrower::internal_error("BAD BASIS");
  }
}

int coremesh::split_cell1(int a) {
  int s = NODIX(a, 1), t = NODIX(a, 2);
  cell_element(work_element, a);
  int region = CELLREG[a];
  int b = new_cell(region);
  CELLMAT[b] = CELLMAT[a];
  int e = NABOR(a, 1);
  NABOR(a, 1) = b;
  NABOR(b, 2) = a;
  link_line_end(b, e);
  fix_nodecell(t, a, b);
  BDID(b, 1) = BDID(a, 1);
  BDID(a, 1) = 0;
  // New nodes lie halfway between two nodes; their KINDEX is given at creation.
  auto middle = [&](int p, int q, int kindex) {
    int node = new_node(0.5 * (POS[p] + POS[q]), region);
    NODEKIND[node] = edge_node;
    KINDEX[node] = kindex;
    return node;
  };
  switch (basis) {
    case lin2: {
      int m = middle(s, t, region);
      set_nodix(a, {s, m});
      set_nodix(b, {m, t});
      new_nodecells(m, a, b);
      break;
    }
    case lin3: {
      int c = NODIX(a, 3);
      int u = middle(s, c, KINDEX[c]);
      int w = middle(c, t, KINDEX[c]);
      set_nodix(a, {s, c, u});
      set_nodix(b, {c, t, w});
      new_nodecell(c, b);
      new_nodecell(u, a);
      new_nodecell(w, b);
      break;
    }
    case lin4: {
      int i = NODIX(a, 3), j = NODIX(a, 4);
      int f = middle(s, i, KINDEX[i]);
      int m = middle(i, j, KINDEX[i]);
      int k = middle(j, t, KINDEX[i]);
      set_nodix(a, {s, m, f, i});
      set_nodix(b, {m, t, j, k});
      fix_nodecell(j, a, b);
      new_nodecell(f, a);
      new_nodecells(m, a, b);
      new_nodecell(k, b);
      break;
    }
    default:
      Thrower::internal_error("BAD SPLIT BASIS");
  }
  split1_hook(a, b, work_locator);
  return 1;
}

int coremesh::split_side2(int a, int preferred, int flag) {
  const dpoint3& P1 = POS[NODIX(a, 1)];
  const dpoint3& P2 = POS[NODIX(a, 2)];
  const dpoint3& P3 = POS[NODIX(a, 3)];
  double measure[4] = {0, distance2(P3, P2), distance2(P1, P3), distance2(P2, P1)};
  if (basis != tri3) side_curvature(measure + 1, a);
  // Without the flag a side on the boundary is never chosen; the inner-sides flag also
  // refuses a side without a neighbour cell.
  auto allowed = [&](int k) {
    if (flag == kInnerSides) return NABOR(a, k) > 0 && BDID(a, k) == 0;
    return flag != 0 || BDID(a, k) == 0;
  };
  int choice = 0;
  double longest = 0;
  for (int k = 1; k <= 3; ++k) {
    if (allowed(k) && measure[k] > longest) {
      longest = measure[k];
      choice = k;
    }
  }
  if (preferred > 0) {
    double bound = 0.8 * 0.8 * longest;
    for (int k = 1; k <= 3; ++k)
      if (allowed(k) && NABOR(a, k) == preferred && measure[k] > bound) return k;
    int last = 0;
    for (int k = 1; k <= 3; ++k)
      if (allowed(k) && std::abs(NABOR(a, k)) == preferred && measure[k] > bound) last = k;
    if (last) return last;
  }
  return choice;
}

int coremesh::split_cell2(int a, int flag) {
  const split_chain_link link;
  // A chain or a run of neighbour splits longer than any a plane mesh makes leaves the
  // cell as it is, as a neighbour that cannot be split does.
  if (split_chain_depth > kLongestSplitChain) return 0;
  for (int tries = 0;; ++tries) {
    if (tries > kLongestSplitChain) return 0;
    int s = split_side2(a, 0, flag);
    if (s == 0) return 0;
    int c = NABOR(a, s);
    if (c == -a) return 0;
    int t = 0;
    if (c >= 1) {
      t = split_side2(c, a, flag);
      if (t == 0 || NABOR(c, t) != a) {
        // The neighbour prefers another side: split it first and choose again. A
        // neighbour that cannot be split leaves this cell unsplit, so no cell is ever
        // split against a side that does not face it.
        if (split_cell2(c, flag) > 0) continue;
        return 0;
      }
    }
    int d = c;
    int result;
    switch (basis) {
      case tri3:
        result = split_tri3(a, s, d, c >= 1 ? t : 0);
        break;
      case tri6:
        result = split_tri6(a, s, d, c >= 1 ? t : 0);
        break;
      case tri9:
        result = split_tri9(a, s, d, c >= 1 ? t : 0);
        break;
      default:
        Thrower::internal_error("BAD SPLIT BASIS");
    }
    if (c < 0) {
      // The image of the side across the periodic boundary is split too.
      corerefine::btrace_shift(trace);
      int image = -c;
      int e = nabor_index(image, -a);
      if (e == 0) {
        dbfix(image, -a, 0);
        Thrower::internal_error("BAD NEIGHBOR PATCH");
      }
      if (basis == tri3) split_tri3(image, e, 0, 0);
      else if (basis == tri6) split_tri6(image, e, 0, 0);
      else split_tri9(image, e, 0, 0);
      image_split_hook();
    }
    return result;
  }
}

void coremesh::link_line_end(int cell, int e) {
  NABOR(cell, 1) = e;
  if (e > 0) NABOR(e, 2) = cell;
  if (e < 0) NABOR(-e, 2) = -cell;
}

void coremesh::split_begin(int a, int d, int& n, int& m) {
  cell_element(work_element, a);
  n = new_cell(CELLREG[a]);
  m = 0;
  if (d > 0) {
    cell_element(work_element2, d);
    m = new_cell(CELLREG[d]);
  }
}

void coremesh::mark_side_nodes(int id, std::initializer_list<int> nodes) {
  if (id <= 0) return;
  for (int node : nodes) {
    NODEKIND[node] = edge_node;
    KINDEX[node] = id;
  }
}

int coremesh::place_node(element& e, const lcoords& l) {
  dpoint3 p;
  e.interpolate_point(p, l);
  return new_node(p, e.region);
}

// The cells, neighbours, boundary ids, materials and vertex lists of a bisection,
// shared by every basis: a = (x, g, h) split on side g-h at M into a = (x, g, M) and
// n = (x, M, h); with a neighbour d = (y, h, g), into d = (y, M, g) and m = (y, h, M).
void coremesh::split_pair_topology(int a, const uint8_t* R, int d, const uint8_t* Rd, int n, int m, int M) {
  int x = NODIX(a, R[1]), h = NODIX(a, R[3]);
  int outer = NABOR(a, R[2]);
  NODIX(n, R[1]) = x;
  NODIX(n, R[2]) = M;
  NODIX(n, R[3]) = h;
  NABOR(n, R[1]) = m;
  NABOR(n, R[2]) = outer;
  NABOR(n, R[3]) = a;
  BDID(n, R[1]) = BDID(a, R[1]);
  BDID(n, R[2]) = BDID(a, R[2]);
  BDID(n, R[3]) = 0;
  fix_nabor(outer, a, n);
  new_nodecell(x, n);
  fix_nodecell(h, a, n);
  CELLMAT[n] = CELLMAT[a];
  if (d > 0) {
    int y = NODIX(d, Rd[1]);
    int outer_d = NABOR(d, Rd[3]);
    NODIX(m, Rd[1]) = y;
    NODIX(m, Rd[2]) = h;
    NODIX(m, Rd[3]) = M;
    NABOR(m, Rd[1]) = n;
    NABOR(m, Rd[2]) = d;
    NABOR(m, Rd[3]) = outer_d;
    BDID(m, Rd[1]) = BDID(d, Rd[1]);
    BDID(m, Rd[2]) = 0;
    BDID(m, Rd[3]) = BDID(d, Rd[3]);
    fix_nabor(outer_d, d, m);
    new_nodecell(y, m);
    fix_nodecell(h, d, m);
    CELLMAT[m] = CELLMAT[d];
  }
  NODIX(a, R[3]) = M;
  NABOR(a, R[2]) = n;
  BDID(a, R[2]) = 0;
  new_nodecells(M, a, n);
  if (d > 0) {
    NODIX(d, Rd[2]) = M;
    NABOR(d, Rd[3]) = m;
    BDID(d, Rd[3]) = 0;
    new_nodecells(M, d, m);
  }
}

int coremesh::split_tri3(int a, int s, int d, int t) {
  const uint8_t* R = tri_rotation[s];
  const uint8_t* Rd = tri_rotation[d > 0 ? t : 1];
  int n, m;
  split_begin(a, d, n, m);
  int g = NODIX(a, R[2]), h = NODIX(a, R[3]);
  int M = new_node(0.5 * (POS[g] + POS[h]), CELLREG[a]);
  split_pair_topology(a, R, d, Rd, n, m, M);
  mark_side_nodes(BDID(a, R[1]), {M});
  split2_hook(a, R, d, d > 0 ? Rd : nullptr, n, m, work_locator, work_locator2);
  return M;
}

int coremesh::split_tri6(int a, int s, int d, int t) {
  const uint8_t* R = tri_rotation[s];
  const uint8_t* Rd = tri_rotation[d > 0 ? t : 1];
  const lcoords* ref = refcoords[tri6];
  int n, m;
  split_begin(a, d, n, m);
  int old[7], oldd[7] = {};
  for (int k = 1; k <= 6; ++k) old[k] = NODIX(a, k);
  if (d > 0)
    for (int k = 1; k <= 6; ++k) oldd[k] = NODIX(d, k);
  int M = old[R[4]];
  // New midside nodes at the reference midpoints of their edges, each by its cell's map.
  int gM = place_node(work_element, lerp(ref[R[2]], ref[R[4]], 0.5));
  int Mh = place_node(work_element, lerp(ref[R[4]], ref[R[3]], 0.5));
  int xM = place_node(work_element, lerp(ref[R[1]], ref[R[4]], 0.5));
  int yM = d > 0 ? place_node(work_element2, lerp(ref[Rd[1]], ref[Rd[4]], 0.5)) : 0;
  split_pair_topology(a, R, d, Rd, n, m, M);
  NODIX(n, R[4]) = Mh;
  NODIX(n, R[5]) = old[R[5]];
  NODIX(n, R[6]) = xM;
  NODIX(a, R[4]) = gM;
  NODIX(a, R[5]) = xM;
  fix_nodecell(old[R[5]], a, n);
  new_nodecell(gM, a);
  new_nodecells(xM, a, n);
  new_nodecell(Mh, n);
  if (d > 0) {
    NODIX(m, Rd[4]) = Mh;
    NODIX(m, Rd[5]) = yM;
    NODIX(m, Rd[6]) = oldd[Rd[6]];
    NODIX(d, Rd[4]) = gM;
    NODIX(d, Rd[6]) = yM;
    fix_nodecell(oldd[Rd[6]], d, m);
    new_nodecell(gM, d);
    new_nodecell(Mh, m);
    new_nodecells(yM, d, m);
  }
  mark_side_nodes(BDID(a, R[1]), {gM, Mh});
  split2_hook(a, R, d, d > 0 ? Rd : nullptr, n, m, work_locator, work_locator2);
  return 1;
}

int coremesh::split_tri9(int a, int s, int d, int t) {
  const uint8_t* R = tri_rotation[s];
  const uint8_t* Rd = tri_rotation[d > 0 ? t : 1];
  const lcoords* ref = refcoords[tri9];
  int n, m;
  split_begin(a, d, n, m);
  int old[10], oldd[10] = {};
  for (int k = 1; k <= 9; ++k) old[k] = NODIX(a, k);
  if (d > 0)
    for (int k = 1; k <= 9; ++k) oldd[k] = NODIX(d, k);
  const lcoords mid = lerp(ref[R[2]], ref[R[3]], 0.5);
  int M = place_node(work_element, mid);
  int s1 = place_node(work_element, lerp(ref[R[2]], mid, kThird));
  int s5 = place_node(work_element, lerp(ref[R[3]], mid, kThird));
  int e1 = place_node(work_element, lerp(ref[R[1]], mid, kThird));
  int e2 = place_node(work_element, lerp(mid, ref[R[1]], kThird));
  int f1 = 0, f2 = 0;
  if (d > 0) {
    const lcoords mid_d = lerp(ref[Rd[2]], ref[Rd[3]], 0.5);
    f1 = place_node(work_element2, lerp(ref[Rd[1]], mid_d, kThird));
    f2 = place_node(work_element2, lerp(mid_d, ref[Rd[1]], kThird));
  }
  split_pair_topology(a, R, d, Rd, n, m, M);
  const int n_nodes[10] = {0, 0, 0, 0, old[R[7]], old[R[5]], e1, s5, old[R[8]], e2};
  for (int k = 4; k <= 9; ++k) NODIX(n, R[k]) = n_nodes[k];
  NODIX(a, R[4]) = s1;
  NODIX(a, R[5]) = e2;
  NODIX(a, R[7]) = old[R[4]];
  NODIX(a, R[8]) = e1;
  fix_nodecell(old[R[7]], a, n);
  fix_nodecell(old[R[5]], a, n);
  fix_nodecell(old[R[8]], a, n);
  new_nodecell(s1, a);
  new_nodecell(s5, n);
  new_nodecells(e1, a, n);
  new_nodecells(e2, a, n);
  if (d > 0) {
    const int m_nodes[10] = {0, 0, 0, 0, s5, f2, oldd[Rd[6]], old[R[7]], f1, oldd[Rd[9]]};
    for (int k = 4; k <= 9; ++k) NODIX(m, Rd[k]) = m_nodes[k];
    NODIX(d, Rd[4]) = old[R[4]];
    NODIX(d, Rd[6]) = f1;
    NODIX(d, Rd[7]) = s1;
    NODIX(d, Rd[9]) = f2;
    fix_nodecell(old[R[7]], d, m);
    fix_nodecell(oldd[Rd[6]], d, m);
    fix_nodecell(oldd[Rd[9]], d, m);
    new_nodecell(s1, d);
    new_nodecell(s5, m);
    new_nodecells(f1, d, m);
    new_nodecells(f2, d, m);
  }
  mark_side_nodes(BDID(a, R[1]), {M, s1, s5});
  split2_hook(a, R, d, d > 0 ? Rd : nullptr, n, m, work_locator, work_locator2);
  return 1;
}

int coremesh::split_pair2(int p, int q) {
  int a = common_cell(p, q), b = last_common_cell(p, q);
  int i = nabor_index(a, b), j = nabor_index(b, a);
  if (i == 0 || j == 0 || BDID(a, i) != 0 || BDID(b, j) != 0) return 0;
  return split_tri3(a, i, b, j);
}

void coremesh::split_tri_at_node(int a, int x) {
  int e = NODIX(a, 1), f = NODIX(a, 2), r = NODIX(a, 3);
  NODECELLS[x].resize(0);
  int c = new_cell(CELLREG[a]);
  int d = new_cell(CELLREG[a]);
  int out1 = NABOR(a, 1), out2 = NABOR(a, 2);
  set_nodix(c, {f, r, x});
  set_nodix(d, {r, e, x});
  NODIX(a, 3) = x;
  NABOR(c, 1) = d;
  NABOR(c, 2) = a;
  NABOR(c, 3) = out1;
  NABOR(d, 1) = a;
  NABOR(d, 2) = c;
  NABOR(d, 3) = out2;
  NABOR(a, 1) = c;
  NABOR(a, 2) = d;
  fix_nabor(out1, a, c);
  fix_nabor(out2, a, d);
  new_nodecells(x, c, d, a);
  new_nodecell(f, c);
  fix_nodecell(r, a, c);
  new_nodecell(r, d);
  new_nodecell(e, d);
}

int coremesh::count_splits(double split_threshold, double merge_threshold, const dvector& measure) const {
  TRACE("corerefine::count_splits");
  int count = 0;
  for (int c = 1; c <= NCELLS; ++c)
    if (cell_in_use(c) && (measure[c] > split_threshold || measure[c] < merge_threshold)) ++count;
  return count;
}
