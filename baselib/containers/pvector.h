// pvector: a vector of expression-tree pointers, the numbering table of common
// subexpressions. Slot 0 must stay null; it has no reference form.
#pragma once
#include "baselib/containers/vector_model.h"

class tree;

class pvector : public vector_model<pvector, tree*> {
  using model = vector_model<pvector, tree*>;
  // Its life cycle goes by its own traced names.
  using model::create;
  using model::move;
  using model::pop;
  using model::print_hex;
  using model::push2;
  using model::push3;
  using model::release;
  using model::resize;

 public:
  static constexpr const char* kName = "pvector";
  static constexpr const char* kCreateTrace = "pvector::Create";

  pvector() = default;
  // A corrupt slot 0 is reported by the failing release and freed all the same.
  ~pvector();

  void Create(int n, int c) { model::create(n, c); }
  void Resize(int n, int c);
  void Release();
  int push(tree* p);
  // The index of p, else the first null slot takes it, else it is appended; 0 for null.
  int find_or_add(tree* p);

  // "\n        %s\n", then rows "%5u | " of "%8p " (at least one row).
  void print(FILE* file, const char* label, int perline) const;
  void print_labelled(FILE* file, const char* label, int perline) const;
  static void put_value(FILE* file, tree* const& p, int);
};
