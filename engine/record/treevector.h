// 1-based vectors of expression trees, and vectors of those, held by the problem's records.
#pragma once
#include <cstdint>
#include <cstdio>

class tree;

// Slot 0 holds nothing. The vector frees its trees when released with the flag
// set and when it is destroyed. Not counted on the thread's byte counter.
class treevector {
 public:
  treevector() = default;
  ~treevector() { release(true); }
  treevector(const treevector&) = delete;
  treevector& operator=(const treevector&) = delete;

  void create(int length, int capacity);
  // Grows to max(length, capacity) keeping every slot; trees beyond a shortened
  // length stay in their slots.
  void resize(int length, int capacity);
  int push(tree* t);
  // Replaces (and frees) the tree at i; beyond the length the tree stays with the caller.
  void set(int i, tree* t);
  void release(bool destroy);
  void print(FILE* file, const char* name) const;

  static void move(treevector& target, treevector& source);
  static void copy(treevector& target, const treevector& source);

  int length() const { return len; }
  int capacity() const { return cap; }
  tree*& operator[](int i) { return items[i]; }
  tree* operator[](int i) const { return items[i]; }

  int32_t len = 0;
  int32_t cap = 0;
  tree** items = nullptr;

  // Takes over the other's header as it is (this one must hold nothing); the
  // vectors that hold vectors move their elements with it.
  void take(treevector& other);
};

// The same over vectors of trees: destroying an element releases it with its trees.
template <class Inner>
class treevector_nest {
 public:
  treevector_nest() = default;
  ~treevector_nest() { release(true); }
  treevector_nest(const treevector_nest&) = delete;
  treevector_nest& operator=(const treevector_nest&) = delete;

  void create(int length, int capacity);
  void resize(int length, int capacity);
  void release(bool destroy);

  static void move(treevector_nest& target, treevector_nest& source);

  int length() const { return len; }
  int capacity() const { return cap; }
  Inner& operator[](int i) { return items[i]; }
  const Inner& operator[](int i) const { return items[i]; }

  int32_t len = 0;
  int32_t cap = 0;
  Inner* items = nullptr;

  void take(treevector_nest& other);
};

class treevector2 : public treevector_nest<treevector> {
 public:
  static void copy(treevector2& target, const treevector2& source);
  void print(FILE* file, const char* name) const;
};

class treevector3 : public treevector_nest<treevector2> {
 public:
  void print(FILE* file, const char* name) const;
};
