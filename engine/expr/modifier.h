// The context every tree pass receives: the problem, the compartment whose definitions
// apply, the stage, and the small work lists the passes share while they recurse.
#pragma once
#include <cstdint>

#include "baselib/containers/bvector.h"
#include "baselib/containers/nvector.h"

class pderec;
class formulas;
class paramtable;
class table;
class tree;
class treevector;

class modifier {
 public:
  modifier(pderec* problem, int compartment, int stage);
  // Frees the work lists; never a tree, never the problem.
  ~modifier();
  modifier(const modifier&) = delete;
  modifier& operator=(const modifier&) = delete;

  // Rebinds; the call stack, argument classes and intercepts are emptied, while
  // `changed`, the work list and the intercept tables stay as they are.
  void init(pderec* problem, int compartment, int stage);

  // The TABLE record of the first TABLE value the tree refers to, or null.
  table* find_table_ref(tree* t);
  // v[k] = d/dk of the surface expression s, k = 1..3; raises unless s is planar.
  void planarize(treevector& v, tree* s);

  uint8_t changed = 0;
  uint8_t mark_used = 0;
  uint8_t spare_flag = 0;
  int32_t compartment = 0;
  int32_t stage = 0;
  bvector2 argclasses;
  nvector callstack;
  int32_t nintercept = 0;
  // 1-based, at most three intercepted names.
  int32_t iparams[4] = {};
  int32_t ivars[4] = {};
  int32_t icoords[4] = {};
  nvector worklist;
  pderec* problem = nullptr;
  ::formulas* formulas = nullptr;
  paramtable* params = nullptr;
};
