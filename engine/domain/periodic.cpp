// Periodic map table: growth, copies with edge renumbering, release and the dump.
#include "engine/domain/periodic.h"

#include <algorithm>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/tree_print.h"
#include "engine/record/tree.h"

namespace {

// Keeps the periodic maps in a growing pointer array that owns its records, each of which owns its
// trees. Slots 1 to count hold records and those above, up to capacity, are spare. Appending grows
// the array through resize, and copy empties the target, reserves room and appends record by
// record with duplicated trees, so two tables never free the same one.
nvector& static_empty() {
  static nvector empty;
  return empty;
}

void account_array(int capacity, int sign) {
  // One slot more than the capacity is counted because slot 0 is unused; with 8-byte pointers a
  // capacity of 10 counts as 88 bytes.
  account_bytes(sign * static_cast<int64_t>(capacity + 1) * static_cast<int64_t>(sizeof(periodrec*)));
}

// Appends the mapped numbers of source (all of them without a map), skipping 0.
void renumber(nvector& target, const nvector& source, const nvector& map) {
  // With the map 3, 0, 5 the source 1, 2, 3 appends 3 and 5; numbers beyond the map's length are
  // dropped as well.
  for (int i = 1; i <= source.length(); ++i) {
    int e = source[i];
    if (map.length() == 0) {
      target.push(source[i]);
    } else if (e >= 1 && e <= map.length() && map[e] != 0) {
      target.push(map[e]);
    }
  }
}

}  // namespace

periodrec::~periodrec() {
  // The record owns its coordinate map: nothing else keeps the tree once the
  // reader has stored it here.
  trees::destruct(PMAP);
}

void periodic::resize(int new_count, int new_capacity) {
  TRACE("periodic::resize");
  int want = std::max(new_count, new_capacity);
  if (want > capacity) {
    items = regrow_slots(items, capacity, want);
    capacity = want;
  }
  // The count is set even when nothing grows, and a raised count brings no records, so the caller
  // must fill those slots.
  count = new_count;
}

int periodic::one_more() {
  TRACE("periodic::one_more");
  int n = count + 1;
  // The record first: a failure leaves the table as it was.
  periodrec* rec = new periodrec;
  if (n > capacity) {
    try {
      // Passing the present count changes only the capacity, which runs 0, 4, 8, 13, 19; the added
      // 4 gets an empty table started.
      resize(count, capacity * 6 / 5 + 4);
    } catch (...) {
      // The record is not in the table yet, so nothing else would free it.
      delete rec;
      throw;
    }
  }
  items[n] = rec;
  count = n;
  return n;
}

void periodic::copy(periodic& target, const periodic& source, bool drop_lists, const nvector& edge_map) {
  TRACE("periodic::copy");
  // Copying onto itself would destroy the source before it is read.
  if (&target == &source) return;
  target.destruct();
  // Reserving the source's capacity first spares the loop any regrowth.
  target.resize(0, source.capacity);
  for (int i = 1; i <= source.count; ++i) {
    const periodrec& from = *source.items[i];
    target.one_more();
    periodrec& to = *target.items[i];
    to.kind = from.kind;
    to.sign = from.sign;
    to.PMAP = trees::copy(from.PMAP);
    to.VMAP.create(from.VMAP.length(), from.VMAP.length());
    for (int j = 1; j <= from.VMAP.length(); ++j) to.VMAP[j] = trees::copy(from.VMAP[j]);
    if (drop_lists) continue;
    renumber(to.ToEdge, from.ToEdge, edge_map);
    renumber(to.FromEdge, from.FromEdge, edge_map);
    // Face numbers are taken unchanged; the map applies to edges only.
    to.FromFace.copy(from.FromFace);
    to.ToFace.copy(from.ToFace);
  }
}

void periodic::destruct() {
  TRACE("periodic::destruct");
  if (capacity > 0) {
    for (int i = 1; i <= count; ++i) {
      delete items[i];
      items[i] = nullptr;
    }
    delete[] items;
    // The capacity must still hold the old size here, so it is reset only afterwards; the reset
    // also lets the destructor follow an explicit call.
    account_array(capacity, -1);
  }
  items = nullptr;
  count = 0;
  capacity = 0;
}

void periodic::print(FILE* file, const char* title) const {
  TRACE("periodic::print");
  std::fprintf(file, "\n        %s\n", title ? title : "");
  for (int i = 1; i <= count; ++i) {
    const periodrec& r = *items[i];
    std::fprintf(file, "PERIODIC %d \n", i);
    r.FromEdge.print_labelled(file, "FromEdge", 7, 10);
    r.ToEdge.print_labelled(file, "ToEdge", 7, 10);
    r.FromFace.print_labelled(file, "FromFace", 7, 10);
    r.ToFace.print_labelled(file, "ToFace", 7, 10);
    trees::print_tree(r.PMAP, file, "PMAP");
    for (int j = 1; j <= r.VMAP.length(); ++j) {
      std::fprintf(file, "VAR %d ", j);
      trees::print_tree(r.VMAP[j], file, "VMAP");
    }
    r.warp_from.print(file, "WARP FROM");
    r.warp_to.print(file, "WARP TO");
  }
}

// Its zero length is what makes renumber pass every edge through, so this shared list must stay
// empty.
const nvector& periodic::empty_map() { return static_empty(); }

void periodic::release_static() { static_empty().release(); }
