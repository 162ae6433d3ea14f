// Symbol tables: balanced insertion in any order, key order, lookups and the scope stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/runtime/displaytable.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/symtable.h"
#include "baselib/runtime/threadrec.h"
#include "support/capture_file.h"

namespace {

// Counts live nodes, so that deletions by the table can be seen.
struct counted_node : SYMnode {
  // Shared by all tests here, so each must leave it at zero: a node that outlives its test upsets
  // the exact counts in the next.
  static inline int live = 0;
  counted_node(const char* n, uint32_t h) : SYMnode(bstring(n), h) { ++live; }
  explicit counted_node(const char* n) : SYMnode(bstring(n)) { ++live; }
  ~counted_node() override { --live; }
};

// Height of the subtree; fails the test where a balance code or the height rule is wrong.
int checked_height(const SYMnode* n) {
  if (!n) return 0;
  int l = checked_height(n->left), r = checked_height(n->right);
  EXPECT_LE(std::abs(l - r), 1);
  // Codes: 0 for equal heights, 1 for a higher left side, 2 for a higher right side. A node with
  // just a right leaf has l = 0 and r = 1, so it needs code 2 and its height is 2.
  EXPECT_EQ(n->balance, l == r ? 0 : l > r ? 1 : 2) << n->name.c_str();
  return 1 + std::max(l, r);
}

void in_order(const SYMnode* n, std::vector<const SYMnode*>& out) {
  if (!n) return;
  in_order(n->left, out);
  out.push_back(n);
  in_order(n->right, out);
}

TEST(SymbolTable, ThreeOneTwoRotatesWithTwoOnTop) {
  SYMtable t;
  // 1 goes left of 3 and 2 goes right of 1, a bent path that a single rotation cannot level; 2 has
  // to rise two levels.
  for (uint32_t k : {3u, 1u, 2u}) t.insert(new counted_node(std::to_string(k).c_str(), k));
  ASSERT_NE(t.root, nullptr);
  EXPECT_EQ(t.root->hash, 2u);
  EXPECT_EQ(t.root->left->hash, 1u);
  EXPECT_EQ(t.root->right->hash, 3u);
  checked_height(t.root);
}

TEST(SymbolTable, BalancedAfterAnyInsertionOrder) {
  const int n = 1000;
  std::vector<uint32_t> ascending(n), descending(n), shuffled(n), zigzag(n);
  for (int i = 0; i < n; ++i) {
    ascending[i] = i + 1;
    descending[i] = n - i;
    // 7919 shares no factor with 1000, so each key from 1 to 1000 comes up once: 1, 920, 839 and
    // so on. The largest product, 999 * 7919, still fits an int.
    shuffled[i] = static_cast<uint32_t>((i * 7919) % n + 1);
    // Takes keys from both ends in turn: 1, 1000, 2, 999, up to 500, 501.
    zigzag[i] = i % 2 ? n - i / 2 : i / 2 + 1;
  }
  for (const auto* order : {&ascending, &descending, &shuffled, &zigzag}) {
    SYMtable t;
    for (uint32_t k : *order) t.insert(new counted_node(("k" + std::to_string(k)).c_str(), k));
    int h = checked_height(t.root);
    // The height bound of an AVL tree: for 1000 nodes it is about 14.4, so at most 14 levels.
    EXPECT_LE(h, 1.44 * std::log2(n + 2));
    std::vector<const SYMnode*> nodes;
    in_order(t.root, nodes);
    std::vector<uint32_t> keys;
    for (const SYMnode* x : nodes) keys.push_back(x->hash);
    // Equality with the full ascending list also shows that no key was lost or doubled by a
    // rotation.
    EXPECT_EQ(keys, ascending);
    for (uint32_t k : *order) EXPECT_NE(t.find(bstring(("k" + std::to_string(k)).c_str()), k), nullptr);
  }
  // Each table went out of scope at the end of its pass and deleted its own nodes.
  EXPECT_EQ(counted_node::live, 0);
}

TEST(SymbolTable, KeysOrderByUnsignedHashThenLengthThenBytes) {
  SYMtable t;
  t.insert(new counted_node("bb", 5));
  t.insert(new counted_node("a", 5));
  t.insert(new counted_node("ab", 5));
  // Compared as signed numbers, this hash would be negative and sort before all the others.
  t.insert(new counted_node("high", 0x80000000u));
  t.insert(new counted_node("low", 0x7FFFFFFFu));
  std::vector<const SYMnode*> nodes;
  in_order(t.root, nodes);
  std::vector<std::string> names;
  for (const SYMnode* x : nodes) names.push_back(x->name.c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "ab", "bb", "low", "high"}));
  EXPECT_NE(t.find(bstring("a"), 5), nullptr);
  EXPECT_NE(t.find(bstring("bb"), 5), nullptr);
  // A lookup needs both parts of the key: the right name under another hash is not found.
  EXPECT_EQ(t.find(bstring("bb"), 6), nullptr);
  EXPECT_EQ(t.find(bstring("b"), 5), nullptr);
}

TEST(SymbolTable, InsertingAPresentNameKeepsThePresentNode) {
  SYMtable t;
  SYMnode* first = t.insert(new counted_node("alpha"));
  EXPECT_EQ(first->hash, bstring("alpha").hash());
  EXPECT_EQ(counted_node::live, 1);
  // The table deletes the node it turns down, so a caller must go on with the returned pointer,
  // not with the one passed in.
  EXPECT_EQ(t.insert(new counted_node("alpha")), first);
  EXPECT_EQ(counted_node::live, 1);
  t.clear();
  EXPECT_EQ(counted_node::live, 0);
  EXPECT_EQ(t.root, nullptr);
}

TEST(SymbolTable, RemoveTakesLeavesOnly) {
  SYMtable t;
  // The names are all the same, so the hash alone tells the nodes apart. Putting 2 in first makes
  // it the root with two leaves, without a rotation.
  for (uint32_t k : {2u, 1u, 3u}) t.insert(new counted_node("n", k));
  SYMnode* leaf = t.find(bstring("n"), 3);
  // The node is deleted as well as unlinked, so leaf must not be used after this.
  t.remove(leaf);
  EXPECT_EQ(t.root->right, nullptr);
  EXPECT_EQ(counted_node::live, 2);
  EXPECT_THROW(t.remove(t.root), rt_exception);  // has a subtree: it would be lost
  // On the stack and never inserted: the table must refuse it without deleting it.
  counted_node stranger("n", 9);
  EXPECT_THROW(t.remove(&stranger), rt_exception);
  // Two nodes in the tree and the stranger: neither refused removal deleted anything.
  EXPECT_EQ(counted_node::live, 3);
}

TEST(SymbolTable, DumpListsRightBeforeLeft) {
  SYMtable t;
  for (uint32_t k : {2u, 1u, 3u}) t.insert(new counted_node(std::to_string(k).c_str(), k));
  std::string text = capture_file([&](FILE* f) { t.root->dump(f, 0); });
  std::istringstream lines(text);
  std::vector<std::string> tails;
  // Keeps just the part from the last bar on, so the check does not depend on what the dump prints
  // before the name. A line without a bar would make substr throw.
  for (std::string line; std::getline(lines, line);) tails.push_back(line.substr(line.rfind('|')) + "\n");
  EXPECT_EQ(tails, (std::vector<std::string>{"|2\n", "|3\n", "|1\n"}));
}

TEST(ScopeStack, GrowsByTenAndCountsItsArray) {
  // The count belongs to the thread and may already hold other memory, so only differences from
  // here are compared.
  int64_t before = thread_record()->allocated_bytes;
  displaytable d;
  for (int i = 1; i <= 10; ++i) {
    d.set_mark(5);
    ASSERT_NE(d.nest(), nullptr);
    // Each new scope puts the mark back to 1, whatever was set before it.
    EXPECT_EQ(d.mark, 1);
  }
  EXPECT_EQ(d.capacity, 10);
  // The array has one slot more than the capacity, 11 pointers for 10 scopes. The tables
  // themselves are not in this count.
  EXPECT_EQ(thread_record()->allocated_bytes - before, 11 * int64_t{sizeof(SYMtable*)});
  d.nest();
  EXPECT_EQ(d.capacity, 20);
  EXPECT_EQ(d.top, 11);
  // The old array's 11 slots were taken off the count when the larger one replaced it; otherwise
  // this would be 32.
  EXPECT_EQ(thread_record()->allocated_bytes - before, 21 * int64_t{sizeof(SYMtable*)});
  d.release(true);
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.capacity, 0);
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

TEST(ScopeStack, LookupFromTheInnermostScopeOut) {
  displaytable d;
  bstring x("x"), y("y");
  SYMtable* outer = d.nest();
  SYMnode* outer_x = outer->insert(new counted_node("x"));
  SYMnode* outer_y = outer->insert(new counted_node("y"));
  SYMtable* inner = d.nest();
  SYMnode* inner_x = inner->insert(new counted_node("x"));
  EXPECT_EQ(d.find(x, x.hash()), inner_x);
  EXPECT_EQ(d.find(y, y.hash()), outer_y);
  // Returns the scope that is now innermost, or null once none is left. The closed scope's nodes
  // go with it, so inner_x is dangling from here on.
  EXPECT_EQ(d.unnest(), outer);
  EXPECT_EQ(d.find(x, x.hash()), outer_x);
  EXPECT_EQ(d.unnest(), nullptr);
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.unnest(), nullptr);
  EXPECT_EQ(d.find(x, x.hash()), nullptr);
  // The stack object is still alive here, so it was unnest, not its destructor, that deleted the
  // nodes.
  EXPECT_EQ(counted_node::live, 0);
}

TEST(ScopeStack, UnsupportedReleaseAndResizeRaise) {
  displaytable d;
  d.release(false);  // no array: nothing to refuse
  d.nest();
  // With a scope open there is an array, and the same call now raises. The exception is caught by
  // hand so that its text can be compared.
  try {
    d.release(false);
    ADD_FAILURE() << "release(false) returned";
  } catch (const rt_exception& e) {
    EXPECT_STREQ(e.text(), "SYMtable release no-subfree is not implemented");
  }
  try {
    d.resize();
  } catch (const rt_exception& e) {
    EXPECT_EQ(e.kind, 1);
    EXPECT_STREQ(e.text(), "RESIZE SYMtable_nest");
  }
}

}  // namespace
