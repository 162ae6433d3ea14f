// Parameter records and their definitions: storing, replacing and looking them up.
#include "engine/expr/paramtable.h"

#include "baselib/runtime/thrower.h"
#include "engine/record/idrec.h"
#include "engine/record/tree.h"

namespace {

[[noreturn]] void undefined_param() { Thrower::internal_error("UNDEFINED PARAM"); }

// The next multiple of 16 above n.
int round16(int n) { return (n / 16 + 1) * 16; }

// Makes the list hold at least n entries, its capacity as given when it must grow.
template <class List>
void hold(List& list, int n, int capacity) {
  if (list.length() < n) list.resize(n, capacity);
}

// Growth in steps of 8 slots until n fits.
int steps_of_8(int capacity, int n) {
  while (capacity < n) capacity += 8;
  return capacity;
}

// Frees what the slot held and stores t; true when it held a tree.
bool replace(tree*& slot, tree* t) {
  bool had = slot != nullptr;
  trees::destruct(slot);
  slot = t;
  return had;
}

// Entry i of a list when the list reaches that far, else null.
tree* entry(const treevector& list, int i) { return (i > 0 && i <= list.length()) ? list[i] : nullptr; }

}  // namespace

paramrec::~paramrec() {
  trees::destruct(global);
  trees::destruct(expanded);
}

const char* paramrec::name_text() const { return name ? name->name.c_str() : ""; }

int paramtable::new_param(idrec* entry) {
  return append([entry] { return new paramrec(entry); });
}

paramrec* paramtable::record(int index) const {
  if (index < 1 || index > used || !items[index]) undefined_param();
  return items[index];
}

tree* paramtable::compartment_tree(int index, int c) const {
  const paramrec* p = record(index);
  tree* first = p->expanded ? p->expanded : p->global;
  if (c <= 0) return first;
  const treevector& list = p->by_compartment.length() >= c ? p->by_compartment : p->by_region;
  tree* t = entry(list, c);
  return t ? t : first;
}

tree* paramtable::region_layer_tree(int index, int r, int l) const {
  const paramrec* p = record(index);
  tree* t = p->global;
  if (p->regional) {
    if (tree* byr = entry(p->by_region, r)) t = byr;
    if (tree* byl = entry(p->by_layer, l)) t = byl;
  }
  if (r > 0 && l > 0 && l <= p->by_layer_region.length())
    if (tree* both = entry(p->by_layer_region[l], r)) return both;
  return t;
}

void paramtable::destruct() {
  release();
  tables::destruct(tables);
  order.release();
  used_set.release();
  word = selfref_at = selfref = 0;
}

namespace params {

int is_global_only(const paramtable& table, int index) {
  return index >= 1 && index <= table.used && table.items[index] && !table.items[index]->regional;
}

bool define_param(paramtable& table, int index, int r, int l, tree* t) {
  paramrec* p = table.record(index);
  bool replaced = false;
  if (r > 0 && l > 0) {
    hold(p->by_layer_region, l, round16(l));
    treevector& row = p->by_layer_region[l];
    hold(row, r, steps_of_8(row.capacity(), r));
    replaced = replace(row[r], t);
    p->layered = 1;
  } else if (r > 0) {
    hold(p->by_region, r, round16(r));
    replaced = replace(p->by_region[r], t);
  } else if (l > 0) {
    hold(p->by_layer, l, round16(l));
    replaced = replace(p->by_layer[l], t);
    p->layered = 1;
  } else {
    replace(p->global, t);
    return false;
  }
  p->regional = 1;
  return replaced;
}

bool define_string_param(paramtable& table, int index, int r, int l, bstring& text) {
  bool replaced = define_param(table, index, r, l, nullptr);
  table.items[index]->text.move(text);
  return replaced;
}

void define_expanded_param(paramtable& table, int index, int c, tree* t) {
  paramrec* p = table.record(index);
  if (c <= 0) {
    replace(p->expanded, t);
    return;
  }
  hold(p->by_compartment, c, steps_of_8(p->by_compartment.capacity(), c));
  replace(p->by_compartment[c], t);
}

}  // namespace params
