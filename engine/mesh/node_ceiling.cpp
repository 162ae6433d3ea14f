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
void reached(const textlocator& where) {
  if (where.file) Thrower::parse_error(where, message.c_str());
  throw rt_exception(message.c_str(), "", 1);
}

scope::scope(int32_t most, std::string text) : saved_nodes_(nodes), saved_message_(std::move(message)) {
  nodes = most;
  message = std::move(text);
}

scope::~scope() {
  nodes = saved_nodes_;
  message = std::move(saved_message_);
}

}  // namespace node_ceiling
