// Listings of the parameter table: definitions, dependencies, expanded trees and their sizes.
#include <string>

#include "baselib/runtime/exception.h"
#include "engine/expr/paramtable.h"
#include "engine/expr/tree_print.h"
#include "engine/expr/tree_utils.h"
#include "engine/record/idrec.h"
#include "engine/record/tree.h"

namespace params {

namespace {

// Writes the parameter table as text to an open FILE: the definitions with their dependencies, the
// expanded trees, and a size table of those trees. Definitions are read straight from each record,
// while both expanded listings go through each_expanded and so cover the same trees. The
// dependency lines show the sets that param_dependencies fills, so they mean something only after
// it has run.
constexpr int kNameColumns = 15;
constexpr int kNamesPerLine = 5;

void print_titled(const tree* t, FILE* file, const std::string& title) { trees::print_tree(t, file, title.c_str()); }

// Calls fn(compartment, tree) for each expanded tree the listings show.
template <class Fn>
void each_expanded(const paramtable& table, int index, Fn&& fn) {
  const paramrec* p = table.items[index];
  // A parameter without regional definitions is reported once, as compartment 0.
  if (!p->regional) {
    fn(0, table.compartment_tree(index, 0));
    return;
  }
  // An empty slot within the list still yields a tree if compartment_tree can fall back to the
  // expanded or global one; a regional parameter with an empty list yields nothing.
  for (int c = 1; c <= p->by_compartment.length(); ++c)
    if (tree* t = table.compartment_tree(index, c)) fn(c, t);
}

}  // namespace

// The caller owns column, the count of names already on the line: it starts at 0 and is carried
// from call to call, and the caller ends a line left partly filled.
void print_pname(const paramtable& table, FILE* file, int index, int& column) {
  const char* name = table.items[index]->name_text();
  std::fprintf(file, " %s", name);
  // A name of 4 characters is followed by 11 blanks; one of 15 or more still gets a single blank,
  // so neighbouring names stay apart.
  int pad = kNameColumns - static_cast<int>(std::string(name).size());
  std::fprintf(file, "%*s", pad < 1 ? 1 : pad, "");
  if (++column >= kNamesPerLine) {
    std::fputc('\n', file);
    column = 0;
  }
}

void print_param(const paramtable& table, FILE* file, int index) {
  const paramrec* p = table.items[index];
  const char* name = p->name_text();
  std::string title = format_text("(GLOBAL) %d %s", index, name);
  int kind = p->name ? p->name->kind : Nullid;
  // For an array or matrix only the element or row count is shown, not the trees.
  if (kind == ArrayName) std::fprintf(file, "%s ARRAY[%d]\n", title.c_str(), p->elements.length());
  else if (kind == MatrixName) std::fprintf(file, "%s MATRIX[%d]\n", title.c_str(), p->rows.length());
  else print_titled(p->global, file, title);
  // Defining region 5 alone makes the list reach 5, so the empty slots before it are skipped here.
  for (int r = 1; r <= p->by_region.length(); ++r)
    if (p->by_region[r]) print_titled(p->by_region[r], file, format_text("(REGION %d) %d %s", r, index, name));
  for (int l = 1; l <= p->by_layer.length(); ++l)
    if (p->by_layer[l]) print_titled(p->by_layer[l], file, format_text("(LAYER %d) %d %s", l, index, name));
  for (int l = 1; l <= p->by_layer_region.length(); ++l)
    for (int r = 1; r <= p->by_layer_region[l].length(); ++r)
      if (tree* t = p->by_layer_region[l][r])
        print_titled(t, file, format_text("(LAYER %d REGION %d) %d %s", l, r, index, name));
  if (p->depends.length() > 0) {
    std::fputs("DEPENDS ON:     ", file);
    int column = 0;
    for (int m = 1; m <= p->depends.length(); ++m) print_pname(table, file, p->depends[m], column);
    // After a fifth name print_pname has already ended the line and reset column, so 10 names need
    // only the blank line below, while 7 need this newline first.
    if (column != 0) std::fputc('\n', file);
    std::fputc('\n', file);
  }
}

void print_params(const paramtable& table, FILE* file) {
  for (int i = 1; i <= table.used; ++i) print_param(table, file, i);
}

void print_expanded_params(const paramtable& table, FILE* file) {
  for (int i = 1; i <= table.used; ++i) {
    const char* name = table.items[i]->name_text();
    each_expanded(table, i, [&](int c, const tree* t) {
      // Here c is 0 only for a parameter that is not regional, which selects the GLOBAL title.
      print_titled(t, file, c ? format_text("(COMPARTMENT %d) %s", c, name) : format_text("(GLOBAL) %s", name));
    });
  }
}

void summarize_expanded_params(const paramtable& table, FILE* file) {
  std::fprintf(file, "\nSUMMARIZE %d PARAMETERS (NO COMMON SUBEXPRESSION ELIMINATION)\n", table.used);
  std::fputs("   Param         Compartment       Complexity     Memory\n", file);
  std::fprintf(file, "%s\n", std::string(62, '-').c_str());
  for (int i = 1; i <= table.used; ++i) {
    const char* name = table.items[i]->name_text();
    each_expanded(table, i, [&](int c, const tree* t) {
      int nodes = trees::count_nodes(t);
      // The memory figure is the node count times the size of one node, so a tree counted as 10
      // nodes is charged 10 * sizeof(tree).
      std::fprintf(file, "%15s %6d %20d %10d\n", name, c, nodes, nodes * static_cast<int>(sizeof(tree)));
    });
  }
}

}  // namespace params
