// Raisers of the engine: internal errors, halted runs, stops, interrupts and script errors.
#pragma once
#include <cstdio>

#include "baselib/runtime/exception.h"

class tree;

namespace Thrower {

[[noreturn]] void internal_error(const char* message);
[[noreturn]] void run_halted(const char* message);
[[noreturn]] void stop();
[[noreturn]] void stop(const char* message);
[[noreturn]] void interrupt();
[[noreturn]] void parse_error(const textlocator& where, const char* message, const char* extra1 = nullptr,
                              const char* extra2 = nullptr);
[[noreturn]] void error(const char* message, const char* extra1 = nullptr, const char* extra2 = nullptr);
// A fault of the problem: a script error at the place the script asked for what failed,
// a program error with the message when the script named no place.
[[noreturn]] void error_at(const textlocator& where, const char* message);
[[noreturn]] void tree_error(tree* t, const char* message, const char* extra1 = nullptr,
                             const char* extra2 = nullptr);

// The expression subsystem installs how a tree is printed and where it stands in
// the script; without it a tree has no position.
struct tree_services {
  void (*print_tree)(tree* t, FILE* stream, const char* title) = nullptr;
  // Gives the node a position when it has none and returns it.
  textlocator (*locate)(tree* t) = nullptr;
};
void set_tree_services(const tree_services& services);
// Lists t under the title through the installed printer; nothing without one.
void print_tree(tree* t, FILE* stream, const char* title);

}  // namespace Thrower
