// Parse values: clearing, moving, and the value stack's growth and release.
#include "engine/reader/parsevalue.h"

#include <algorithm>
#include <vector>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/record/tree.h"

namespace {

// Forgets a vector that views other storage, frees one that owns its own.
void drop_vector(dvector& v) {
  if (v.is_reference()) {
    v.buf = nullptr;
    v.len = 0;
    v.capflag &= 15;
  } else {
    v.release();
  }
}

}  // namespace

parsevalue::~parsevalue() { drop_owned(); }

void parsevalue::drop_owned() {
  text.release();
  trees.release(true);
  treelists.release(true);
  drop_vector(values);
  drop_vector(values2);
}

void parsevalue::clear() {
  drop_owned();
  symbol = 0;
  ch = 0;
  flag = 0;
  loc = textlocator();
  entry = nullptr;
  tree = nullptr;
  number = 0;
  integer = 0;
  point = parsepoint();
}

void parsevalue::move(parsevalue& source) {
  if (&source == this) return;
  text.release();
  trees.release(true);
  treelists.release(true);
  symbol = source.symbol;
  ch = source.ch;
  flag = source.flag;
  loc = source.loc;
  entry = source.entry;
  tree = source.tree;
  text.move(source.text);
  number = source.number;
  integer = source.integer;
  point = source.point;
  treevector::move(trees, source.trees);
  treevector2::move(treelists, source.treelists);
  source.tree = nullptr;
}

void parsevector::resize(int length, int capacity) {
  TRACE("parsevector::resize");
  int want = std::max(length, capacity);
  if (want > cap || !items) {
    parsevalue* grown = new parsevalue[want + 1];
    for (int i = 0; items && i <= cap; ++i) {
      grown[i].move(items[i]);
      // The double vectors stay with a moved value; they change hands here too.
      grown[i].values.move(items[i].values);
      grown[i].values2.move(items[i].values2);
    }
    int old = items ? cap + 1 : 0;
    delete[] items;
    account_bytes((int64_t{want} + 1 - old) * static_cast<int64_t>(sizeof(parsevalue)));
    items = grown;
    cap = want;
  }
  len = length;
}

held_tree::~held_tree() { trees::destruct(t_); }

void parsevector::free_trees() {
  TRACE("parsevector::free_trees");
  if (!items) return;
  // Only an error gets here, so the working lists may allocate.
  std::vector<::tree*> roots;
  for (int i = 0; i <= cap; ++i)
    if (items[i].tree) roots.push_back(items[i].tree);
  std::sort(roots.begin(), roots.end());
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  // A root found below another root is freed with it. The walk keeps its own stack,
  // since a long chain of operators makes a deep tree.
  std::vector<bool> inner(roots.size(), false);
  std::vector<const ::tree*> walk;
  for (::tree* root : roots) {
    walk.assign(1, root);
    while (!walk.empty()) {
      const ::tree* t = walk.back();
      walk.pop_back();
      trees::each_child(t, [&](::tree* c) {
        auto at = std::lower_bound(roots.begin(), roots.end(), c);
        if (at != roots.end() && *at == c) inner[at - roots.begin()] = true;
        walk.push_back(c);
      });
    }
  }
  for (size_t k = 0; k < roots.size(); ++k)
    if (!inner[k]) trees::destruct(roots[k]);
  for (int i = 0; i <= cap; ++i) items[i].tree = nullptr;
}

void parsevector::release() {
  if (!items) return;
  delete[] items;
  account_bytes(-(int64_t{cap} + 1) * static_cast<int64_t>(sizeof(parsevalue)));
  items = nullptr;
  len = 0;
  cap = 0;
}
