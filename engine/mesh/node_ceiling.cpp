// The grid stage's node ceiling: its error text and its scope.
#include "engine/mesh/node_ceiling.h"

#include <utility>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"

namespace node_ceiling {

namespace {
thread_local std::string message;
}  // namespace

// A fault of the problem, not of a place in the script, unless the caller names one.
void reached(const textlocator& where) { Thrower::error_at(where, message.c_str()); }

scope::scope(int32_t most, std::string text) : saved_nodes_(nodes), saved_message_(std::move(message)) {
  nodes = most;
  message = std::move(text);
}

scope::~scope() {
  nodes = saved_nodes_;
  message = std::move(saved_message_);
}

}  // namespace node_ceiling
