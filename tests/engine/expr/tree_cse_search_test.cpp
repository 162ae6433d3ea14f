// Common-subexpression marking through its hashed search: the references it makes are
// those of a search of the whole root for every node, on trees of every kind of node
// the search treats apart.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>

#include "engine/expr/tree_utils.h"
#include "support/tree_build.h"

using namespace tb;

namespace {

// Marks as a search of the whole root for every node would: the plain rule the
// hashed search must give the same references as.
void marked_by_whole_search(tree* root, tree* node) {
  if (!root || !node) return;
  auto own_root = [](tree* t) { marked_by_whole_search(t, t); };
  switch (node->op) {
    case ifthen:
      own_root(node->child1);
      own_root(node->child2);
      break;
    case sumop:
      own_root(node->child3);
      break;
    default:
      trees::each_child(node, [&](tree* c) { marked_by_whole_search(root, c); });
  }
  if (node->op == realzero || node->op == realval) return;
  tree* m = trees::find_subtree(root, node);
  if (!m || m == node) return;
  trees::free_children(node);
  node->set_op(subref);
  node->child1 = m;
  node->child2 = node->child3 = nullptr;
  node->ivalue = 0;
  node->dsel1 = node->dsel2 = node->dsel3 = node->dvar = 0;
}

// The tree as text, each reference shown as the preorder number of its target.
class listing {
 public:
  explicit listing(const tree* t) {
    number(t);
    write(t);
  }
  std::string text;

 private:
  void number(const tree* t) {
    if (!t) return;
    numbers_.emplace(t, static_cast<int>(numbers_.size()) + 1);
    if (t->op != subref) trees::each_child(t, [this](const tree* c) { number(c); });
  }
  void write(const tree* t) {
    if (!t) {
      text += "_";
      return;
    }
    text += std::to_string(t->op);
    if (t->op == subref) {
      auto it = numbers_.find(t->child1);
      text += "@" + std::to_string(it == numbers_.end() ? -1 : it->second);
      return;
    }
    if (t->op == realval) text += "=" + std::to_string(t->rvalue);
    if (t->arity == 0) return;
    text += "(";
    trees::each_child(t, [this](const tree* c) {
      write(c);
      text += ",";
    });
    text += ")";
  }
  std::unordered_map<const tree*, int> numbers_;
};

// Small random trees over few leaves, so that subtrees repeat: sums and products
// (taken either way round), differences, sines, conditions, integrals and sums.
tree* random_tree(std::mt19937& rng, int depth) {
  const int pick = static_cast<int>(rng() % (depth <= 0 ? 4 : 12));
  switch (pick) {
    case 0: case 1: case 2: return coord(1 + pick);
    case 3: return num(static_cast<double>(rng() % 2));
    case 4: case 5: return add(random_tree(rng, depth - 1), random_tree(rng, depth - 1));
    case 6: return mul(random_tree(rng, depth - 1), random_tree(rng, depth - 1));
    case 7: return sub(random_tree(rng, depth - 1), random_tree(rng, depth - 1));
    case 8: return op1(sinop, random_tree(rng, depth - 1));
    case 9:
      return ifthen3(random_tree(rng, depth - 1), random_tree(rng, depth - 1), random_tree(rng, depth - 1));
    case 10: return op1(integral, random_tree(rng, depth - 1));
    default: {
      tree* t = compose(sumop, random_tree(rng, depth - 1), random_tree(rng, depth - 1));
      t->child3 = random_tree(rng, depth - 1);
      return t;
    }
  }
}

}  // namespace

TEST(CseSearch, MarkingMakesTheReferencesOfAWholeSearchFromTheRoot) {
  std::mt19937 rng(5);
  int references = 0;
  for (int round = 0; round < 1000; ++round) {
    SCOPED_TRACE(round);
    tree* t = random_tree(rng, 4 + round % 5);
    tree* expected = trees::copy(t);
    marked_by_whole_search(expected, expected);
    trees::cse_mark(t, t);
    const std::string want = listing(expected).text;
    EXPECT_EQ(listing(t).text, want);
    for (size_t at = want.find('@'); at != std::string::npos; at = want.find('@', at + 1)) ++references;
    trees::destruct(t);
    trees::destruct(expected);
  }
  // The trees repeat enough for the comparison to mean something.
  EXPECT_GT(references, 500);
}

TEST(CseSearch, ALongSumSharesEveryRepeatedTermWithItsFirst) {
  // x*y + sin(x) + y*x + sin(x) + ... : every later term refers to the first of its kind.
  const int terms = 4000;
  tree* t = mul(coord(1), coord(2));
  for (int k = 2; k <= terms; ++k) t = add(t, k % 2 ? mul(coord(2), coord(1)) : op1(sinop, coord(1)));
  trees::cse_mark(t, t);
  const tree* first_product = t;
  while (first_product->op == addop) first_product = first_product->child1;
  const tree* first_sine = nullptr;
  int to_product = 0, to_sine = 0;
  for (const tree* s = t; s->op == addop; s = s->child1) {
    const tree* term = s->child2;
    if (term->op == sinop) {
      EXPECT_EQ(first_sine, nullptr);
      first_sine = term;
      continue;
    }
    ASSERT_EQ(term->op, subref);
    to_product += term->child1 == first_product;
    to_sine += term->child1->op == sinop;
  }
  EXPECT_EQ(to_product, terms / 2 - 1);
  EXPECT_EQ(to_sine, terms / 2 - 1);
  trees::destruct(t);
}
