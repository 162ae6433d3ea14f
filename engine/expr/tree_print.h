// Listings of expression trees: the sideways tree, node labels and one-line debug forms.
#pragma once
#include <cstdio>

#include "engine/record/tree.h"

class bstring;

namespace trees {

// The title line (when given), the tree sideways, a line end and 40 dashes.
void print_tree(const tree* t, FILE* file, const char* title = nullptr);
// Every tree level takes one column of width characters, the "|" included.
void print_node(const tree* n, int indent, int width, FILE* file);
// The text with its decorations, right-aligned, then "#number" (nothing for 0).
void label_node(const tree* n, int width, int number, const char* text, FILE* file);
// Appends the names of the node's derivative selectors and variable.
void deriv_suffix(const tree* n, bstring& out);

void debug_print(const tree* n, FILE* file, const char* trailer);
// The runtime and the record tables list a faulty tree and report at its node through these.
void install_services();
void debug_print(int op, FILE* file, const char* trailer);
void debug_print_rhs(int rhs, FILE* file, const char* trailer);
void debug_print_classes(const tree* n, FILE* file, const char* trailer);
void debug_print_opclass(const tree* n, FILE* file, const char* trailer);

}  // namespace trees
