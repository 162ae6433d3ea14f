// The most nodes a mesh may take while the grid stage builds the first mesh: the stage
// sets it once from the node limit, and every mesh grown on its thread meanwhile (the
// boundary layout, the surface, wall and volume fronts) stops with one error past it.
#pragma once
#include <cstdint>
#include <limits>
#include <string>

#include "baselib/runtime/textlocator.h"

namespace node_ceiling {

// No ceiling outside a grid stage.
constinit inline thread_local int32_t nodes = std::numeric_limits<int32_t>::max();

// The error that ends the stage: the text the stage gave with its ceiling, at the
// place of the script that asked for the mesh when the caller knows it.
[[noreturn]] void reached(const textlocator& where = textlocator{});

// A mesh that is to hold `count` nodes (a double: a layout's count may not fit an int)
// may not take more than the ceiling.
inline void check(double count, const textlocator& where = textlocator{}) {
  if (count > nodes) reached(where);
}

// Sets the ceiling and the error text while it lives.
class scope {
 public:
  scope(int32_t most, std::string message);
  ~scope();
  scope(const scope&) = delete;
  scope& operator=(const scope&) = delete;

 private:
  int32_t saved_nodes_;
  std::string saved_message_;
};

}  // namespace node_ceiling
