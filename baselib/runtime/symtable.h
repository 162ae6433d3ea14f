// Symbol tables: height-balanced trees of named nodes ordered by hash, then name.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/runtime/bstring.h"

class SYMnode {
 public:
  SYMnode() = default;
  explicit SYMnode(const bstring& name);
  SYMnode(const bstring& name, uint32_t hash);
  virtual ~SYMnode();
  SYMnode(const SYMnode&) = delete;
  SYMnode& operator=(const SYMnode&) = delete;

  // One line per node, the right subtree before the left one.
  void dump(FILE* file, int depth) const;

  SYMnode* right = nullptr;
  SYMnode* left = nullptr;
  bstring name;
  uint32_t hash = 0;
  // 0 both subtrees equally high, 1 the left one higher, 2 the right one higher.
  uint8_t balance = 0;
};

class SYMtable {
 public:
  SYMtable() = default;
  virtual ~SYMtable();
  SYMtable(const SYMtable&) = delete;
  SYMtable& operator=(const SYMtable&) = delete;

  // Takes ownership of the node. When its key is present already the offered
  // node is deleted and the present one returned: use the result from then on.
  SYMnode* insert(SYMnode* node);
  SYMnode* find(const bstring& name, uint32_t hash) const;
  void clear();
  // Unlinks and deletes a node without subtrees; the tree is not rebalanced.
  void remove(SYMnode* node);

  SYMnode* root = nullptr;
};

// Key order: unsigned hash, then bstring::compare of the names (shorter first).
int symbol_compare(uint32_t hash_a, const bstring& a, uint32_t hash_b, const bstring& b);
