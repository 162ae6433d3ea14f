// Resolution of the bound handlers to the grammar's action numbers.
#include "engine/reader/pde_actions.h"

#include <cstring>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "engine/reader/pde_tables.h"

namespace pde_actions {

int last() { return pde_grammar_tables().actions; }

const char* name(int action) {
  // Action 0 and numbers past last() give an empty string too, so callers here need no null test.
  if (action < 1 || action > last()) return "";
  const char* n = pde_grammar_handlers()[action];
  return n ? n : "";
}

int number(const char* handler) {
  // Starting at 1 leaves 0 free to mean not found; the lowest action wins if a name repeats.
  for (int a = 1; a <= last(); ++a)
    if (std::strcmp(name(a), handler) == 0) return a;
  return 0;
}

namespace {

std::vector<pde_handler> resolve() {
  // One extra slot lets action numbers index directly; slot 0 stays null.
  std::vector<pde_handler> table(last() + 1, nullptr);
  for (int i = 0; i < pde_binding_count; ++i) {
    const pde_binding& b = pde_bindings[i];
    int a = number(b.name);
    // A binding the grammar does not know would never run: a build fault.
    if (a == 0) Thrower::internal_error(format_text("NO ACTION NAMED %s", b.name).c_str());
    // The same handler listed twice passes; only a different one for a taken action raises.
    if (table[a] && table[a] != b.handler)
      Thrower::internal_error(format_text("ACTION %s BOUND TWICE", b.name).c_str());
    table[a] = b.handler;
  }
  return table;
}

}  // namespace

const std::vector<pde_handler>& bound() {
  // Resolved once, on the first call, which is when binding errors surface.
  static const std::vector<pde_handler> table = resolve();
  return table;
}

std::vector<const char*> unbound() {
  std::vector<const char*> names;
  const std::vector<pde_handler>& b = bound();
  for (int a = 1; a <= last(); ++a)
    if (!b[a] && *name(a)) names.push_back(name(a));
  return names;
}

}  // namespace pde_actions
