// The domain record: construction, copies, the log dump, and the vector of extra domains.
#include "engine/domain/domain.h"

#include <algorithm>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/record/record_table.h"
#include "engine/record/tree.h"

// Makes, copies, prints and frees domain records, and keeps the one-based pointer array of a
// problem's extra domains. A new domain sets itself as owner of its joints. copy takes the scalars
// and bounds first and then the records in index order, joints before the edges, loops and regions
// built on them. In domainvec, new_domain fills the slot after count and release frees what the
// slots hold, both booking the bytes with account_bytes.
domain::domain(pderec* owner) : problem(owner) { joints.owner = this; }

// The domain owns surface_tree. Neither copy nor short_copy takes it over, so copying does not
// leave two domains freeing one tree.
domain::~domain() { trees::destruct(surface_tree); }

// problem, the periodic maps, the region trees and flags such as align_all are not taken: they
// stay as this domain has them.
void domain::copy(const domain& source) {
  TRACE("domain::copy");
  dimension = source.dimension;
  grid_arc = source.grid_arc;
  smallest_size = source.smallest_size;
  domain_size = source.domain_size;
  aspect = source.aspect;
  material_count = source.material_count;
  feature_induction = source.feature_induction;
  bounds = source.bounds;
  for (int i = 1; i <= source.joints.used; ++i) joints.copy_joint(source.joints(i));
  for (int i = 1; i <= source.edges.used; ++i) edges.copy_edge(source.edges(i));
  for (int i = 1; i <= source.loops.used; ++i) loops.copy_loop(source.loops(i));
  for (int i = 1; i <= source.regions.used; ++i) regions.copy_region(source.regions(i));
  for (int i = 1; i <= source.faces.used; ++i) faces.copy_face(source.faces(i));
  exclude_regions.copy(source.exclude_regions);
  joint_nodes.copy(source.joint_nodes);
  region_materials.copy(source.region_materials);
}

// material_count is left out, unlike in copy, because it numbers the materials of regions that are
// not copied here.
void domain::short_copy(domain& target, const domain& source) {
  TRACE("domain::short_copy");
  target.dimension = source.dimension;
  target.grid_arc = source.grid_arc;
  target.smallest_size = source.smallest_size;
  target.domain_size = source.domain_size;
  target.aspect = source.aspect;
  target.bounds = source.bounds;
  target.feature_induction = source.feature_induction;
}

void domain::print(FILE* file, const char* heading) const {
  TRACE("domain::print");
  if (heading) std::fprintf(file, "%s\n", heading);
  std::fprintf(file, "%dD DOMAIN @%p has %5d Regions, %5d Loops, %5d Faces, %5d Edges, %5d Joints\n", dimension,
               static_cast<const void*>(this), regions.used, loops.used, faces.used, edges.used, joints.used);
  const dbox3& b = bounds.BOX;
  std::fprintf(file, "Bounds (%g,%g,%g) (%g,%g,%g)\n", b.xmin, b.ymin, b.zmin, b.xmax, b.ymax, b.zmax);
  for (int i = 1; i <= regions.used; ++i) regions(i).print(file);
  for (int i = 1; i <= loops.used; ++i) loops(i).print(file);
  for (int i = 1; i <= faces.used; ++i) faces(i).print(file);
  for (int i = 1; i <= edges.used; ++i) edges::print(edges(i), file);
  for (int i = 1; i <= joints.used; ++i) joints(i).print(file);
}

namespace {

// The extra slot is items[0], which stays unused because numbering starts at 1: a capacity of 32
// books 33 pointers.
void account_domains(int capacity, int sign) {
  account_bytes(sign * static_cast<int64_t>(capacity + 1) * static_cast<int64_t>(sizeof(domain*)));
}

}  // namespace

// Capacity only grows here, and lowering the count deletes no domain.
void domainvec::resize(int new_count, int new_capacity) {
  TRACE("domainvec::resize");
  int want = std::max(new_count, new_capacity);
  if (want > capacity) {
    items = regrow_slots(items, capacity, want);
    capacity = want;
  }
  count = new_count;
}

int domainvec::new_domain(pderec* problem) {
  TRACE("domainvec::new_domain");
  // Slots run from 1 to capacity, so the array is full when count equals capacity: at 32 of 32 it
  // grows to 64 before slot 33 is written.
  if (count >= capacity) resize(count, capacity + 32);
  items[count + 1] = new domain(problem);
  account_bytes(static_cast<int64_t>(sizeof(domain)));
  return ++count;
}

void domainvec::release() {
  TRACE("domainvec::release");
  // Runs to capacity rather than count, so a domain left beyond a lowered count is freed too;
  // empty slots are skipped.
  for (int i = 1; i <= capacity; ++i) {
    if (!items[i]) continue;
    delete items[i];
    items[i] = nullptr;
    account_bytes(-static_cast<int64_t>(sizeof(domain)));
  }
  if (items) {
    delete[] items;
    account_domains(capacity, -1);
  }
  items = nullptr;
  count = 0;
  capacity = 0;
}
