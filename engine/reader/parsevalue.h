// The value that travels with every grammar symbol on the parser's stack, and the
// stack of those values.
#pragma once
#include <cstdint>

#include "baselib/containers/dvector.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/textlocator.h"
#include "engine/record/treevector.h"

class idrec;
class tree;

struct parsepoint {
  double x = 0;
  double y = 0;
  double z = 0;
};

// A value owns its text, its two tree lists (with their trees) and its two double
// vectors. The name entry only passes through. The tree belongs to the value while
// it stands on the stack: an action that hands it on anywhere but into the result
// value forgets it here (the values an action reduced are forgotten after it).
class parsevalue {
 public:
  parsevalue() = default;
  ~parsevalue();
  parsevalue(const parsevalue&) = delete;
  parsevalue& operator=(const parsevalue&) = delete;

  // Empties every field. The tree and the entry are only forgotten; what the value
  // owns is freed, since nothing else holds it (a double vector that views another's
  // storage is forgotten, keeping its reference flag).
  void clear();
  // Moves everything but the two double vectors (which stay with the source) into
  // this value, after freeing what this value owned.
  void move(parsevalue& source);
  // The tree, which this value gives up.
  ::tree* take_tree() {
    ::tree* t = tree;
    tree = nullptr;
    return t;
  }

  int32_t symbol = 0;
  uint8_t ch = 0;
  uint8_t flag = 0;
  // Where the token was read: the position just after it.
  textlocator loc;
  idrec* entry = nullptr;
  ::tree* tree = nullptr;
  bstring text;
  double number = 0;
  int32_t integer = 0;
  parsepoint point;
  treevector trees;
  treevector2 treelists;
  dvector values;
  dvector values2;

 private:
  void drop_owned();
};

// A tree an action took from a value (or made): freed when the action stops before
// keeping it.
class held_tree {
 public:
  explicit held_tree(::tree*& slot) : t_(slot) { slot = nullptr; }
  ~held_tree();
  held_tree(const held_tree&) = delete;
  held_tree& operator=(const held_tree&) = delete;
  ::tree*& get() { return t_; }
  ::tree* release() {
    ::tree* t = t_;
    t_ = nullptr;
    return t;
  }

 private:
  ::tree* t_;
};

// Positions 0..capacity; the value at position i belongs to the symbol at position
// i of the parser's symbol stack.
class parsevector {
 public:
  parsevector() = default;
  ~parsevector() { release(); }
  parsevector(const parsevector&) = delete;
  parsevector& operator=(const parsevector&) = delete;

  // Room for max(length, capacity) + 1 values; the old values move over.
  void resize(int length, int capacity);
  void release();
  // After a parse stopped by an error: frees the trees the values still hold, once
  // each (a tree an unfinished action already hung below another goes with that
  // one), and forgets them.
  void free_trees();

  parsevalue& operator[](int i) { return items[i]; }
  int length() const { return len; }
  int capacity() const { return cap; }

  int32_t len = 0;
  int32_t cap = 0;
  parsevalue* items = nullptr;
};
