// Test helpers: small expression trees built by hand, a tree owner and a byte-counter check.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/threadrec.h"
#include "engine/record/tree.h"

namespace tb {

inline tree* num(double v) { return compose(v); }
inline tree* op1(treeops op, tree* a) { return compose(op, a); }
inline tree* op2(treeops op, tree* a, tree* b) { return compose(op, a, b); }
inline tree* add(tree* a, tree* b) { return op2(addop, a, b); }
inline tree* sub(tree* a, tree* b) { return op2(subop, a, b); }
inline tree* mul(tree* a, tree* b) { return op2(mulop, a, b); }
inline tree* coord(int selector) { return new tree(selector); }

// A variable leaf named by the caller's string, optionally with derivative selectors.
inline tree* var(bstring& name, int index, int dsel1 = 0, int dsel2 = 0) {
  tree* t = new tree(varble, static_cast<short>(index), name);
  t->dsel1 = static_cast<uint8_t>(dsel1);
  t->dsel2 = static_cast<uint8_t>(dsel2);
  return t;
}
inline tree* par(bstring& name, int index) { return new tree(param, static_cast<short>(index), name); }
inline tree* ifthen3(tree* yes, tree* no, tree* cond) {
  tree* t = new tree(ifthen, 0);
  t->child1 = yes;
  t->child2 = no;
  t->child3 = cond;
  return t;
}

// Frees its tree at the end of the scope.
struct owned {
  explicit owned(tree* p = nullptr) : t(p) {}
  ~owned() { trees::destruct(t); }
  owned(const owned&) = delete;
  owned& operator=(const owned&) = delete;
  tree* t;
};

// Checks at the end of the scope that the thread's byte counter is back where it was.
class balance {
 public:
  balance() : before_(thread_record()->allocated_bytes) {}
  ~balance() { EXPECT_EQ(thread_record()->allocated_bytes, before_); }
  int64_t change() const { return thread_record()->allocated_bytes - before_; }

 private:
  int64_t before_;
};

}  // namespace tb
