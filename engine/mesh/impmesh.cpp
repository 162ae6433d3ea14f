// Import of a transferred mesh: the file's numbers checked, its domain rows matched, then
// nodes and cells copied by id.
#include "engine/mesh/impmesh.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "baselib/containers/lvector2.h"
#include "baselib/containers/nvector.h"
#include "baselib/containers/vector_support.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/coremesh.h"
#include "engine/record/pderec.h"

namespace {

using impmesh::transferred;

struct importer {
  const transferred& X;
  const domain& D;
  impmesh::target& T;

  [[noreturn]] void mismatch(const char* what) const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s\nTransferred mesh does not match local domain!\n(Boundary descriptions must match exactly.)",
                  what);
    Thrower::parse_error(X.at, text);
  }
  // A number of the file outside its own ranges: not a file the exporter wrote.
  [[noreturn]] void invalid() const {
    char text[512];
    std::snprintf(text, sizeof text, "Invalid Transfer File '%s'", X.filename ? X.filename : "");
    Thrower::parse_error(X.at, text);
  }
  static int entry(const nvector& row, int k) { return k <= row.length() ? static_cast<int16_t>(row[k]) : 0; }
  static bool flag(int v) { return v != 0; }
  // The domain entities a cell side's tag may name: joints, edges or faces.
  int side_tags() const { return T.mesh.dim == 1 ? D.joints.used : T.mesh.dim == 2 ? D.edges.used : D.faces.used; }

  void check_file() const;
  void match_domain(int dim) const;
  void copy_nodes() const;
  void copy_cells() const;
  void check_images() const;
  void check_lines() const;
  [[noreturn]] void misplaced(int cell) const;
};

void importer::check_file() const {
  const coremesh& src = X.mesh;
  const int b = src.basis;
  if (b < 1 || b >= kNodalBases || X.maxnode < 1 || X.maxcell < 1) invalid();
  // The ids number the mesh taken over: one past what any mesh may hold cannot be made room for.
  if (X.maxnode > kLargestNodeLimit || X.maxcell > vector_support::kMaxCapacity) invalid();
  if (X.nodeids.length() < src.NODES || X.cellids.length() < src.NCELLS) invalid();
  for (int m = 1; m <= src.NODES; ++m) {
    if (X.nodeids[m] < 1 || X.nodeids[m] > X.maxnode) invalid();
    if (X.periodic && m <= X.images.length() && (X.images[m] < 0 || X.images[m] > X.maxnode)) invalid();
  }
  for (int m = 1; m <= src.NCELLS; ++m) {
    const int x = src.XBASIS[m];
    if (X.cellids[m] < 1 || X.cellids[m] > X.maxcell) invalid();
    if (x < 1 || x >= kNodalBases || basisinfo.dim[x] != basisinfo.dim[b]) invalid();
    for (int j = 1; j <= src.nodes_per_cell; ++j)
      if (src.NODIX(m, j) < 1 || src.NODIX(m, j) > src.NODES) invalid();
  }
}

void importer::match_domain(int dim) const {
  if (X.joints.length() != D.joints.used) mismatch("Different Number of Joints");
  for (int j = 1; j <= D.joints.used; ++j) {
    const jointrec& J = D.joints(j);
    const nvector& row = X.joints[j];
    if (J.surfaces.length() > 0 && entry(row, 3) != J.surfaces[1]) mismatch("Joint Lists Differ");
    if (flag(entry(row, 4)) != flag(J.live)) mismatch("Joint Lists Differ");
  }
  if (X.edges.length() != D.edges.used) mismatch("Different Number of Edges");
  for (int e = 1; e <= D.edges.used; ++e) {
    const edgerec& E = D.edges(e);
    const nvector& row = X.edges[e];
    bool same = entry(row, 2) == E.from_joint && entry(row, 3) == E.to_joint && flag(entry(row, 7)) == E.live();
    if (dim == 3) same = same && entry(row, 5) == E.sheet && entry(row, 6) == E.layer;
    if (!same) mismatch("Edge Lists Differ");
  }
  if (X.regions.length() != D.regions.used) mismatch("Different Number of Regions");
  for (int r = 1; r <= D.regions.used; ++r) {
    const regionrec& R = D.regions(r);
    const nvector& row = X.regions[r];
    bool same = entry(row, 2) == R.base && entry(row, 3) == R.layer;
    if (R.kind == includereg) same = same && entry(row, 5) == 1 - R.void_flag;
    if (!same) mismatch("Region Lists Differ");
  }
}

void importer::copy_nodes() const {
  const coremesh& src = X.mesh;
  coremesh& M = T.mesh;
  for (int m = 1; m <= src.NODES; ++m) {
    const int n = X.nodeids[m];
    const int kind = src.NODEKIND[m], index = src.KINDEX[m];
    M.NODEKIND[n] = static_cast<uint8_t>(kind);
    M.KINDEX[n] = index;
    if (kind == joint_node) {
      if (index < 1 || index > D.joints.used) mismatch("Different Number of Joints");
      T.joint_nodes[index] = n;
      const lvector& around = D.joints(index).edges;
      for (int k = 1; k <= around.length(); ++k) {
        const int e = std::abs(around[k]);
        if (e >= 1 && e <= D.edges.used) T.edge_nodes[e].push_unique(n);
      }
    } else if (kind == edge_node) {
      if (index < 1 || index > D.edges.used) mismatch("Illegal Edge Tag");
      // Copies of one node (one per region block of the file) share its id: listed once.
      T.edge_nodes[index].push_unique(n);
    } else if (kind == face_node) {
      // Only a solid has faces; the boundary tables index the domain's faces by it.
      if (M.dim != 3) invalid();
      if (index < 1 || index > D.faces.used) mismatch("Illegal Face Tag");
    } else if (kind != interior_node) {
      invalid();
    }
    M.NODEFLAGS[n] |= kInUse;
    const dpoint3& p = src.POS[m];
    M.POS[n] = p;
    M.bounds_min = dpoint3{std::min(M.bounds_min.x, p.x), std::min(M.bounds_min.y, p.y),
                           std::min(M.bounds_min.z, p.z)};
    M.bounds_max = dpoint3{std::max(M.bounds_max.x, p.x), std::max(M.bounds_max.y, p.y),
                           std::max(M.bounds_max.z, p.z)};
    if (T.images && X.periodic) (*T.images)[n] = m <= X.images.length() ? X.images[m] : 0;
    const lvector& cells = src.NODECELLS[m];
    for (int k = 1; k <= cells.length(); ++k) M.new_nodecell(n, X.cellids[cells[k]]);
  }
}

void importer::copy_cells() const {
  const coremesh& src = X.mesh;
  coremesh& M = T.mesh;
  for (int m = 1; m <= src.NCELLS; ++m) {
    const int c = X.cellids[m];
    const int r = src.CELLREG[m];
    if (r < 1 || r > D.regions.used || D.regions(r).kind != includereg) mismatch("Different Number of Regions");
    M.CELLREG[c] = r;
    M.CELLMAT[c] = src.CELLMAT[m];
    M.XBASIS[c] = src.XBASIS[m];
    for (int k = 1; k <= M.dim + 1; ++k) {
      // A side's tag names a joint, edge or face of the domain (0: none); the boundary
      // tables look it up without a check.
      const int id = src.BDID(m, k);
      if (id < 0 || id > side_tags())
        mismatch(M.dim == 1 ? "Illegal Joint Tag" : M.dim == 2 ? "Illegal Edge Tag" : "Illegal Face Tag");
      M.BDID(c, k) = id;
    }
    M.CELLFLAGS[c] |= kInUse;
    for (int j = 1; j <= M.nodes_per_cell; ++j) M.NODIX(c, j) = X.nodeids[src.NODIX(m, j)];
  }
}

void importer::check_images() const {
  const lvector& image = *T.images;
  for (int n = 1; n <= T.mesh.NODES; ++n) {
    const int i = image[n];
    if (i <= 0 || image[i] == n) continue;
    // The exporter writes images in pairs: a file that breaks a pair was changed.
    Thrower::parse_error(X.at, format_text("Invalid Transfer File '%s'\nImage nodes don't match: Node=%d Image = %d "
                                           "ImageImage=%d",
                                           X.filename ? X.filename : "", n, i, image[i])
                                   .c_str());
  }
}

// Node lines moved in a line mesh's file: the reader checks that the corners of cells
// of a plane or a solid turn one way, but a line cell has no turn. Cells that overlap,
// or a side node outside its cell, made a solver failure long after, at no place.
void importer::check_lines() const {
  const coremesh& M = T.mesh;
  if (M.dim != 1) return;
  std::vector<std::pair<double, double>> spans;
  for (int c = 1; c <= M.NCELLS; ++c) {
    const double a = M.POS[M.NODIX(c, 1)].x, e = M.POS[M.NODIX(c, 2)].x;
    const double low = std::min(a, e), high = std::max(a, e);
    for (int k = 3; k <= M.nodes_per_cell; ++k) {
      const double x = M.POS[M.NODIX(c, k)].x;
      if (!(x > low && x < high)) misplaced(c);
    }
    spans.emplace_back(low, high);
  }
  std::sort(spans.begin(), spans.end());
  for (size_t k = 1; k < spans.size(); ++k)
    if (spans[k].first < spans[k - 1].second) misplaced(0);
}

void importer::misplaced(int cell) const {
  const std::string what = cell > 0 ? format_text("A side node of cell %d lies outside it", cell)
                                    : std::string("Its line cells overlap");
  Thrower::parse_error(X.at, format_text("Invalid Transfer File '%s'\n%s: node lines of the file were moved",
                                         X.filename ? X.filename : "", what.c_str())
                                 .c_str());
}

}  // namespace

void impmesh::import_mesh(const transferred& X, const domain& D, target& T, pderec& problem) {
  TRACE("impmesh::importmesh");
  importer in{X, D, T};
  // The file's own numbers are checked before anything changes.
  in.check_file();
  coremesh& M = T.mesh;
  M.set_basis(X.mesh.basis);
  M.bounds_min = dpoint3{1e300, 1e300, 1e300};
  M.bounds_max = dpoint3{-1e300, -1e300, -1e300};
  problem.INITGRIDLIMIT = 0;
  in.match_domain(M.dim);
  T.edge_nodes.resize(D.edges.used);
  for (int e = 1; e <= D.edges.used; ++e) T.edge_nodes[e].resize(0);
  T.joint_nodes.resize(D.joints.used, D.joints.used);
  T.joint_nodes.fill(0);
  M.node_resize(X.maxnode, 0);
  M.cell_resize(X.maxcell, 0);
  if (T.images && X.periodic) {
    T.images->resize(X.maxnode, X.maxnode);
    T.images->fill(0);
  }
  in.copy_nodes();
  in.copy_cells();
  in.check_lines();
  if (M.dim == 3) M.resolve_nabors3(0);
  if (M.dim == 2) M.resolve_nabors2();
  if (T.images && X.periodic) in.check_images();
}
