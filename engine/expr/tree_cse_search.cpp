// The search of common-subexpression marking by hashes that equal subtrees share.
#include "engine/expr/tree_cse_search.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string_view>

#include "baselib/runtime/bstring.h"
#include "engine/expr/tree_utils.h"

namespace trees {

namespace {

uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

uint64_t word(intptr_t w) { return mix(static_cast<uint64_t>(w)); }

// The children whose equality equal() asks for, as it asks: whether it takes the first
// two either way round (then only those two count).
int compared_children(const tree* t, const tree* out[3], bool& either_way) {
  either_way = false;
  const tree* slots[3] = {t->child1, t->child2, t->child3};
  auto first = [&](int n) {
    for (int i = 0; i < n; ++i) out[i] = slots[i];
    return n;
  };
  const int own = t->arity < 3 ? t->arity : 3;
  const bool commutative = treeop_row_of(t->op).commutative != 0;
  if (t->op == subref) return first(1);
  switch (t->opclass) {
    case unop:
    case integrop:
    case derivop:
      return first(own);
    case binop:
      if (t->op == matrixix) return first(own);
      either_way = commutative;
      return first(2);
    case complexop:
    case vectorop:
      if (t->op == complex0 || t->op == nullvector || t->op == unormop) return 0;
      // Taken either way round, the third is not compared.
      if (commutative && own >= 2) {
        either_way = true;
        return first(2);
      }
      return first(own);
    case weirdop:
      switch (t->op) {
        case ifthen: case swageif: case rampif: case pointvec: case pointval: case sumop:
          return first(3);
        case nodexyz:
          return first(1);
        case evalop:
          return first(2);
        default:
          // A call's arguments are compared only as far as both go: none counts here.
          return 0;
      }
    default:
      return 0;
  }
}

}  // namespace

uint64_t subtree_hashes::own(const tree* t) const {
  uint64_t h = mix(static_cast<uint64_t>(static_cast<uint32_t>(t->op)) << 32 | t->derivative_word());
  switch (t->opclass) {
    case leafop:
      switch (t->op) {
        case realval: {
          // 0 and -0 are equal.
          const double v = t->rvalue == 0 ? 0.0 : t->rvalue;
          uint64_t bits;
          std::memcpy(&bits, &v, sizeof bits);
          return mix(h ^ bits);
        }
        case treestring: {
          if (!t->text) return h;
          const bstring& s = *t->text;
          const std::string_view chars(s.c_str(), strnlen(s.c_str(), static_cast<size_t>(s.length())));
          return mix(h ^ std::hash<std::string_view>{}(chars) ^ word(s.length()));
        }
        case varble: case vardot: case xferval:
          return mix(h ^ word(t->ivalue) ^ mix(word(t->child1_word)));
        case jump: case arrayref: case matrixref: case eigvec: case param: case stageparam: case febasis:
        case tableval: case fitfun: case SAVE: case LUMP: case valop: case error:
        case fargop: case globalmin: case globalmax: case timemin: case timemax: case areaint: case volint:
        case surfint: case bdryint: case timeint: case deltat: case sumvar: case minspot: case maxspot:
          return mix(h ^ word(t->ivalue));
        default:
          return h;
      }
    case unop:
      switch (t->op) {
        case intpower: case besjop: case besyop: case besiop: case beskop: case arrayix:
        case bxposop: case byposop: case bzposop:
          return mix(h ^ word(t->ivalue));
        default:
          return h;
      }
    case binop:
      return t->op == matrixix ? mix(h ^ word(t->ivalue)) : h;
    case integrop:
      return mix(h ^ word(t->ivalue));
    case complexop:
    case vectorop:
      return mix(h ^ word(t->arity));
    case weirdop:
      if (t->op == nodexyz) return mix(h ^ word(t->child2_word));
      if (t->op == function) return mix(h ^ word(t->ivalue) ^ mix(word(t->arity)));
      return h;
    default:
      return h;
  }
}

uint64_t subtree_hashes::of(const tree* t) {
  if (!t) return 0;
  if (auto it = known_.find(t); it != known_.end()) return it->second;
  // Without recursion: a sum of many terms is a chain as long as it has terms.
  struct step {
    const tree* node;
    bool opened;
  };
  std::vector<step> stack{{t, false}};
  while (!stack.empty()) {
    step& s = stack.back();
    const tree* n = s.node;
    const tree* c[3];
    bool either_way;
    const int k = compared_children(n, c, either_way);
    if (!s.opened) {
      s.opened = true;
      // Entered at once: a node met again on the way down (never in a sound tree) ends the walk.
      if (!known_.emplace(n, 0).second) {
        stack.pop_back();
        continue;
      }
      for (int i = 0; i < k; ++i)
        if (c[i] && !known_.count(c[i])) stack.push_back({c[i], false});
      continue;
    }
    stack.pop_back();
    auto value = [&](const tree* x) { return x ? known_[x] : 0; };
    uint64_t h;
    if (n->op == subref) {
      h = value(c[0]);
    } else if (either_way) {
      const uint64_t a = value(c[0]), b = value(c[1]);
      h = mix(own(n) ^ mix(a + b) ^ mix(a ^ b));
    } else {
      h = own(n);
      for (int i = 0; i < k; ++i) h = mix(h ^ (value(c[i]) + word(i + 1)));
    }
    known_[n] = h;
  }
  return known_[t];
}

void subtree_hashes::forget_below(const tree* t) {
  std::vector<const tree*> stack;
  auto children = [&](const tree* n) {
    const tree* slots[3] = {n->arity >= 1 ? n->child1 : nullptr, n->arity >= 2 ? n->child2 : nullptr,
                            n->arity >= 3 ? n->child3 : nullptr};
    for (const tree* c : slots)
      if (c) stack.push_back(c);
  };
  children(t);
  while (!stack.empty()) {
    const tree* n = stack.back();
    stack.pop_back();
    if (!gone_.insert(n).second) continue;
    children(n);
  }
}

subtree_search::subtree_search(tree* root, subtree_hashes& hashes) : hashes_(hashes) {
  // find_subtree's order: a node after the nodes searched below it.
  struct step {
    tree* node;
    int32_t first;
    bool opened;
  };
  std::vector<step> stack;
  int32_t count = 0;
  if (root) stack.push_back({root, 0, false});
  while (!stack.empty()) {
    step& s = stack.back();
    tree* n = s.node;
    if (!s.opened) {
      s.opened = true;
      s.first = count + 1;
      // A node met again is searched where it was met first.
      if (places_.count(n)) {
        stack.pop_back();
        continue;
      }
      places_[n] = {s.first, 0};
      if (searched_inside(n)) {
        tree* below[3] = {n->child1, n->child2, n->child3};
        const bool branches = n->op == ifthen || n->op == swageif || n->op == rampif;
        // Pushed last to first, so that they come off first to last.
        for (int i = (branches ? 1 : (n->arity < 3 ? n->arity : 3)); i-- > 0;) {
          tree* c = branches ? n->child3 : below[i];
          if (c) stack.push_back({c, 0, false});
        }
      }
      continue;
    }
    const int32_t first = s.first;
    stack.pop_back();
    places_[n] = {first, ++count};
    groups_[hashes_.of(n)].push_back({count, n});
  }
}

tree* subtree_search::earlier_equal(tree* n) {
  const auto here = places_.find(n);
  const bool searched = here != places_.end();
  // Reached, n itself ends the search before anything below it is looked at.
  const int32_t limit = searched ? here->second.first : INT32_MAX;
  const auto group = groups_.find(hashes_.of(n));
  if (group != groups_.end()) {
    for (const auto& [at, candidate] : group->second) {
      if (at >= limit) break;
      if (hashes_.gone(candidate)) continue;
      if (equal(candidate, n)) return candidate;
    }
  }
  return searched ? n : nullptr;
}

}  // namespace trees
