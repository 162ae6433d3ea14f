// Engine record teardown: vectors first, then locators, elements and contexts.
#include "engine/expr/mrvntls.h"

mrvnTLS::~mrvnTLS() {
  for (auto& v : work) v.release();
  // The arrays themselves are destroyed afterwards, each from the last to the first.
}
