// The computational mesh's record and the virtual operations that keep its node and
// cell extras in step with the base mesh.
#include "engine/mesh/compmesh.h"

#include <algorithm>
#include <cstdio>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/xfer.h"
#include "engine/record/pderec.h"

// Keeps the data that the computational mesh adds to each cell (MEASURE, SPLITNODE) and node
// (IMAGE, SCALE, the vectors in ULIST) as long as the base mesh's own tables. The resize
// operations make room ahead, and the sync operations then follow NCELLS or NODES, which must
// already count the new item. After that new_node_values interpolates the registered vectors at
// the new node. Other methods measure cells against their target size, recognise periodic sides
// and pass interrupts to the owning problem.
const char* node_kind_name(int kind) {
  static const char* const names[6] = {"Interior", "Joint", "Edge", "Face", "Exterior", "Pboundary"};
  return kind >= 0 && kind <= 5 ? names[kind] : "?";
}

namespace {

// A TRANSFER file's mesh: built in whatever basis the file gives, without target sizes;
// the file's periodic images are kept by its record.
coremesh* transfer_mesh(pderec* p) { return p ? new compmesh(*p, 0, false, false) : nullptr; }

// Also at program start, for what builds TRANSFER records without a run driver.
[[maybe_unused]] const bool transfer_mesh_installed = (compmesh::install_transfer_maker(), true);

}  // namespace

void compmesh::install_transfer_maker() { xfer::set_mesh_maker(transfer_mesh); }

// A null p, a problem without a mesh and a mesh of another class all leave m null and end in the
// same error.
compmesh& problem_mesh(pderec* p) {
  compmesh* m = p ? dynamic_cast<compmesh*>(p->mesh) : nullptr;
  if (!m) Thrower::internal_error("No Computational Mesh");
  return *m;
}

// The problem is kept as a bare pointer, so it must outlive the mesh. The two switches decide
// whether SCALE and IMAGE are sized along with the nodes.
compmesh::compmesh(pderec& p, int b, bool with_scale, bool with_image) : coremesh(b), problem(&p) {
  // Every switch starts off; the run stage writes the SELECT defaults before the parse.
  CURVEGRID = 0;
  CURVEALL = 0;
  moving[0] = moving[1] = 0;
  scale_on = with_scale ? 1 : 0;
  image_on = with_image ? 1 : 0;
}

compmesh::~compmesh() {
  // The registered vectors belong to the run: drop the pointers, never the vectors.
  for (int i = 1; i <= ULIST.capacity(); ++i) ULIST[i] = nullptr;
  for (int i = 1; i <= SPLITNODE.length(); ++i) SPLITNODE[i].release();
}

void compmesh::print_extra(FILE* file) {
  if (domain) {
    domain->print(file);
    const lvector none;
    // An edge numbered past the end of blist is printed with an empty list instead of being read
    // out of range.
    for (int e = 1; e <= domain->edges.used; ++e) print_edge(file, e, e <= blist.length() ? blist[e] : none, "");
    if (domain->periodics.count > 0) domain->periodics.print(file, "PERIODIC RECORDS");
  }
  std::fflush(file);
}

void compmesh::print_cell_extra(FILE* file, int cell) {
  const int n = cell <= SPLITNODE.length() ? SPLITNODE[cell].length() : 0;
  std::fprintf(file, " (%d)", n);
  for (int i = 1; i <= n; ++i) std::fprintf(file, "%3x", static_cast<unsigned>(SPLITNODE[cell][i]));
}

int compmesh::print_node_extra(FILE* file, int node) {
  bstring text;
  // A node beyond SCALE has no target size yet: the field shows it blank.
  const char* scale = node <= SCALE.length() ? text.from_double(SCALE[node]).c_str() : "";
  std::fprintf(file, "| %10s ", scale);
  std::fprintf(file, "| %5d ", node <= IMAGE.length() ? IMAGE[node] : 0);
  // The width of the two fields, 13 characters for the size and 8 for the image, as long as
  // neither value overflows its field.
  return 21;
}

// Taking the larger of count and the present length means a small count cannot cut off existing
// entries.
void compmesh::cell_extras_resize(int count, int capacity) {
  MEASURE.resize(std::max(count, MEASURE.length()), capacity);
  SPLITNODE.resize(std::max(count, SPLITNODE.length()), capacity);
}

// Call this after each single cell is added: only the last entry is cleared, and after a larger
// jump in NCELLS the others would hold whatever resize left there.
void compmesh::cell_extras_sync() {
  MEASURE.resize(NCELLS);
  MEASURE[NCELLS] = 0;
  SPLITNODE.resize(NCELLS);
  SPLITNODE[NCELLS].resize(0);
}

void compmesh::cell_extras_clear(int cell) {
  if (cell >= 1 && cell <= SPLITNODE.length()) SPLITNODE[cell].release();
}

// The source entry keeps its own list, so the caller must clear it if that cell goes away.
void compmesh::move_cell_extras(int to, int from) {
  MEASURE[to] = MEASURE[from];
  SPLITNODE[to].copy(SPLITNODE[from]);
}

void compmesh::copy_cell_extras(int cell, const compmesh& other, int other_cell) {
  copy_cell(cell, other, other_cell);
  MEASURE[cell] = other.MEASURE[other_cell];
  SPLITNODE[cell].copy(other.SPLITNODE[other_cell]);
}

int compmesh::cell_order(int cell) { return basisinfo.order[XBASIS[cell]]; }

// Divides a cell's measure by that of the ideal cell whose side is the mean target size of its
// vertices, so 1 means on target. A vertex without a SCALE entry adds 0 but still counts in the
// mean: sizes 2, 2 and none give 4/3.
double compmesh::scaled_size(int cell, double size) {
  if (!scale_on) return size;
  if (NODIX(cell, 1) <= 0 || NODIX(cell, 2) <= 0) return size;
  const int v = dim + 1;
  double c = 0;
  for (int k = 1; k <= v; ++k) {
    int n = NODIX(cell, k);
    c += n >= 1 && n <= SCALE.length() ? SCALE[n] : 0;
  }
  c /= v;
  // Written as a negation so that a NaN mean also returns the plain size, as zero does.
  if (!(c > 0)) return size;
  // Relative to the ideal cell of side c: the equilateral triangle's area 0.433 c^2,
  // the regular tetrahedron's volume 0.11785 c^3.
  if (dim == 1) return size / c;
  // With c = 2 the ideal area is about 1.732, and 1.732 * 2.3095 / 4 gives 1.
  if (dim == 2) return size * 2.3094688221709005 / (c * c);
  return size * 8.485362749257531 / (c * c * c);
}

void compmesh::node_extras_resize(int count, int capacity) {
  const int n = std::max(count, NODES);
  if (image_on) IMAGE.resize(n, capacity);
  if (scale_on) SCALE.resize(n, capacity);
  for (int i = 1; i <= ULIST.length(); ++i)
    if (dvector* v = ULIST[i]) v->resize(n, capacity);
}

// The new node starts without an image, but its SCALE entry and vector values are not set here;
// new_node_values fills the vectors.
void compmesh::node_extras_sync() {
  if (image_on) {
    IMAGE.resize(NODES);
    IMAGE[NODES] = 0;
  }
  if (scale_on) SCALE.resize(NODES);
  for (int i = 1; i <= ULIST.length(); ++i)
    if (dvector* v = ULIST[i]) v->resize(NODES);
}

// The side's boundary number indexes joints, edges or faces according to the dimension. A number
// of zero or less, or one past the used records, counts as not periodic.
bool compmesh::side_is_periodic(int cell, int side) const {
  if (!domain) return false;
  const int id = BDID(cell, side);
  if (id <= 0) return false;
  if (dim == 1) {
    if (id > domain->joints.used) return false;
    const jointrec& j = domain->joints(id);
    return j.periodic > 0 || j.rimage > 0;
  }
  if (dim == 2) {
    if (id > domain->edges.used) return false;
    const edgerec& e = domain->edges(id);
    return e.periodic > 0 || e.rimage > 0;
  }
  if (id > domain->faces.used) return false;
  const facerec& f = domain->faces(id);
  return f.periodic > 0 || f.rimage > 0;
}

// The point is located once, and that one position then serves every registered vector; null slots
// are skipped.
void compmesh::new_node_values(int node, locator& loc) {
  TRACE("compmesh::new_node_values");
  loc.locate(POS[node]);
  for (int i = 1; i <= ULIST.length(); ++i) {
    dvector* v = ULIST[i];
    if (!v) continue;
    // Room must have been made beforehand, as node_extras_resize does; a vector that is too short
    // is reported, not grown.
    if (v->capacity() < NODES) {
      std::fprintf(thread_out(), "NODES = %d  ULIST[%d} LIMIT = %d\n", NODES, i, v->capacity());
      Thrower::internal_error("Short Ulist");
    }
    v->resize(NODES);
    (*v)[node] = loc.value(*v);
  }
}

// NCELLS must already be the reduced count. Only the map's length is read, as the old count, so
// surviving entries must already stand at their new numbers.
void compmesh::cell_compress(lvector& map) {
  const int old = map.length();
  // With 10 old cells and 7 left, lists 8 to 10 are released here, before the shortening puts them
  // beyond the reach of the destructor's loop.
  for (int c = NCELLS + 1; c <= old && c <= SPLITNODE.length(); ++c) SPLITNODE[c].release();
  SPLITNODE.resize(NCELLS);
  MEASURE.resize(NCELLS);
}

// The basis comes from the cell's own XBASIS entry, so cells of one mesh may differ in order.
void compmesh::cell_element(element& e, int cell) { fill_element(e, cell, XBASIS[cell], POS); }

// A locator without an element is left untouched.
void compmesh::localcell(locator& loc, int cell) {
  if (loc.elem) cell_element(*loc.elem, cell);
}

double compmesh::cell_size(int cell) { return cell_measure(cell, XBASIS[cell]); }

void compmesh::test_interrupt() { pdedat::test_interrupt(problem); }

void compmesh::pause_quit(const char* message) { pdedat::pause_quit(problem, message, 0); }
