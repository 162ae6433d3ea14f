// The search of common-subexpression marking: for one root, the nodes find_subtree
// visits, in its order, grouped by a hash that equal subtrees share, so that finding
// the first earlier equal node looks at few nodes instead of the whole root.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/record/tree.h"

namespace trees {

// Hashes of the nodes of one marking. Equal nodes hash alike (a reference as its
// target), so a hash stays right as marking turns nodes into references to equal ones.
class subtree_hashes {
 public:
  uint64_t of(const tree* t);
  // The nodes under t (not t) are about to be freed.
  void forget_below(const tree* t);
  bool gone(const tree* t) const { return gone_.count(t) != 0; }

 private:
  uint64_t own(const tree* t) const;
  std::unordered_map<const tree*, uint64_t> known_;
  std::unordered_set<const tree*> gone_;
};

class subtree_search {
 public:
  subtree_search(tree* root, subtree_hashes& hashes);
  // What find_subtree(root, n) gives in the tree as it now is.
  tree* earlier_equal(tree* n);

 private:
  // Positions in the search order: the node's own, and the first of the nodes searched below it.
  struct place {
    int32_t first;
    int32_t at;
  };
  subtree_hashes& hashes_;
  std::unordered_map<const tree*, place> places_;
  std::unordered_map<uint64_t, std::vector<std::pair<int32_t, tree*>>> groups_;
};

}  // namespace trees
