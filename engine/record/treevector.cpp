// Tree vectors: creation, growth, ownership of the trees held, copies and listings.
#include "engine/record/treevector.h"

#include <algorithm>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "engine/record/tree.h"

namespace {

constexpr const char* kAllocated = "NEW TREEVECTOR ALREADY ALLOCATED";
constexpr int kPushStep = 10;

std::string element_title(const char* name, int i) { return format_text("%s[%d]", name ? name : "", i); }

// Both levels hand over their header the same way.
template <class V>
void take_header(V& to, V& from) {
  to.items = from.items;
  to.len = from.len;
  to.cap = from.cap;
  from.items = nullptr;
  from.len = 0;
  from.cap = 0;
}

// A heading with each element's length, then the element under its own title.
template <class V>
void print_elements(const V& v, FILE* file, const char* name) {
  for (int j = 1; j <= v.len; ++j) {
    std::string title = element_title(name, j);
    std::fprintf(file, "%s : %d\n", title.c_str(), v.items[j].length());
    v.items[j].print(file, title.c_str());
  }
}

}  // namespace

void treevector::create(int length, int capacity) {
  if (cap != 0) Thrower::internal_error(kAllocated);
  delete[] items;
  cap = std::max(length, capacity);
  items = new tree*[cap + 1]();
  len = length;
}

void treevector::resize(int length, int capacity) {
  int want = std::max(length, capacity);
  if (!items) {
    create(length, capacity);
    return;
  }
  if (want > cap) {
    tree** grown = new tree*[want + 1]();
    std::copy(items, items + cap + 1, grown);
    delete[] items;
    items = grown;
    cap = want;
  }
  len = length;
}

int treevector::push(tree* t) {
  // Steps of 10, and of a quarter of the capacity once that is more: by steps of 10
  // alone a list of 2*10^5 values (ARRAY (0 BY 5e-6 TO 1)) was copied over 2*10^4
  // times while it was read, some 20 s, and one of 10^6 values took many minutes.
  if (len >= cap) resize(len, cap + std::max(kPushStep, cap / 4));
  items[++len] = t;
  return len;
}

void treevector::set(int i, tree* t) {
  if (i < 1 || i > len) return;
  trees::destruct(items[i]);
  items[i] = t;
}

void treevector::release(bool destroy) {
  if (destroy)
    for (int i = 1; i <= len; ++i) trees::destruct(items[i]);
  delete[] items;
  items = nullptr;
  len = 0;
  cap = 0;
}

void treevector::take(treevector& other) { take_header(*this, other); }

void treevector::move(treevector& target, treevector& source) {
  if (&target == &source) return;
  target.release(true);
  target.take(source);
}

void treevector::copy(treevector& target, const treevector& source) {
  if (&target == &source) return;
  target.release(true);
  target.create(source.len, 0);
  for (int i = 1; i <= source.len; ++i) target.items[i] = trees::copy(source.items[i]);
}

void treevector::print(FILE* file, const char* name) const {
  for (int i = 1; i <= len; ++i) Thrower::print_tree(items[i], file, element_title(name, i).c_str());
}

template <class Inner>
void treevector_nest<Inner>::create(int length, int capacity) {
  if (cap != 0) Thrower::internal_error(kAllocated);
  delete[] items;
  cap = std::max(length, capacity);
  items = new Inner[cap + 1];
  len = length;
}

template <class Inner>
void treevector_nest<Inner>::resize(int length, int capacity) {
  int want = std::max(length, capacity);
  if (!items) {
    create(length, capacity);
    return;
  }
  if (want > cap) {
    Inner* grown = new Inner[want + 1];
    for (int i = 0; i <= cap; ++i) grown[i].take(items[i]);
    delete[] items;
    items = grown;
    cap = want;
  }
  len = length;
}

template <class Inner>
void treevector_nest<Inner>::release(bool destroy) {
  for (int i = 1; i <= len; ++i) items[i].release(destroy);
  // Elements beyond the length go with their trees when the array is freed.
  delete[] items;
  items = nullptr;
  len = 0;
  cap = 0;
}

template <class Inner>
void treevector_nest<Inner>::take(treevector_nest& other) {
  take_header(*this, other);
}

template <class Inner>
void treevector_nest<Inner>::move(treevector_nest& target, treevector_nest& source) {
  if (&target == &source) return;
  target.release(true);
  target.take(source);
}

template class treevector_nest<treevector>;
template class treevector_nest<treevector2>;

void treevector2::copy(treevector2& target, const treevector2& source) {
  if (&target == &source) return;
  target.release(true);
  target.create(source.len, 0);
  for (int j = 1; j <= source.len; ++j) treevector::copy(target.items[j], source.items[j]);
}

void treevector2::print(FILE* file, const char* name) const { print_elements(*this, file, name); }

void treevector3::print(FILE* file, const char* name) const { print_elements(*this, file, name); }
