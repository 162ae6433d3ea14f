// The problem's parameters: definitions globally, per region, per layer and per
// region within a layer, their expanded forms, dependencies and listings.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/nvector.h"
#include "baselib/runtime/bstring.h"
#include "engine/record/record_table.h"
#include "engine/record/table.h"
#include "engine/record/treevector.h"

class idrec;
class tree;

// One parameter; it owns every tree it holds.
class paramrec : counted<paramrec> {
 public:
  explicit paramrec(idrec* entry) : name(entry) {}
  ~paramrec();

  // The entry's name text, "" without an entry.
  const char* name_text() const;

  bstring text;
  tree* global = nullptr;
  tree* expanded = nullptr;
  uint8_t regional = 0;
  uint8_t layered = 0;
  // The ARRAY or MATRIX was given element by element.
  uint8_t element_list = 0;
  // The global element list is final.
  uint8_t locked = 0;
  // Every element must be a constant.
  uint8_t constant = 0;
  uint8_t used_mark = 0;
  // Regions whose element lists are expanded already.
  int32_t expanded_regions = 0;
  int32_t spare = 0;
  // Ascending indices of the parameters this one depends on, directly or through others.
  nvector depends;
  idrec* name;
  treevector by_region;
  treevector by_layer;
  treevector2 by_layer_region;
  treevector by_compartment;
  // ARRAY elements, globally and per region; MATRIX rows, globally and per region.
  treevector elements;
  treevector2 region_elements;
  treevector2 rows;
  treevector3 region_rows;
};

class paramtable : public record_table<paramrec, 32> {
 public:
  paramtable() = default;
  ~paramtable() { destruct(); }

  // Parameter numbers are held in 16 bits by the dependency sets and their order.
  static constexpr int kMostParams = 65535;
  bool full() const { return used >= kMostParams; }
  int new_param(idrec* entry);
  // The definition in force in a compartment (region or layer). These two lie on
  // the evaluator's path: constant time, nothing allocated.
  tree* compartment_tree(int index, int compartment) const;
  // Layer-and-region before layer before region before global.
  tree* region_layer_tree(int index, int region, int layer) const;
  // Frees the records with their trees, the array, both sets and the TABLE records.
  void destruct();

  paramrec* record(int index) const;

  int32_t word = 0;
  int32_t selfref_at = 0;
  int32_t selfref = 0;
  Tablevec tables;
  nvector order;
  nvector used_set;
};

namespace params {

int is_global_only(const paramtable& table, int index);
// True when an earlier definition for the same region or layer was replaced.
bool define_param(paramtable& table, int index, int region, int layer, tree* t);
// Takes the text over (the source is left empty).
bool define_string_param(paramtable& table, int index, int region, int layer, bstring& text);
void define_expanded_param(paramtable& table, int index, int compartment, tree* t);

// Adds the parameters the tree uses, each with its own dependencies.
void trace_params(const paramtable& table, const tree* t, nvector& set);
// Fills the dependency sets and the order; 0, or selfref_at x 65536 + selfref
// when a definition refers to itself or lies on a circle of definitions.
int param_dependencies(paramtable& table);

void print_pname(const paramtable& table, FILE* file, int index, int& column);
void print_param(const paramtable& table, FILE* file, int index);
void print_params(const paramtable& table, FILE* file);
void print_expanded_params(const paramtable& table, FILE* file);
void summarize_expanded_params(const paramtable& table, FILE* file);

}  // namespace params
