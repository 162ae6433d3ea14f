// The semantic actions of descriptor scripts: handlers bound to the grammar's action
// numbers by the handler names the grammar gives.
#pragma once
#include <vector>

class parse_pde;
class parsevalue;

// v[0] .. v[n-1] are the values of the production's right-hand side; the handler
// leaves the result in v[0]. What it keeps of v[1] and later it must move away.
using pde_handler = void (*)(parse_pde& p, parsevalue* v, int n);

struct pde_binding {
  const char* name;
  pde_handler handler;
};

namespace pde_actions {

// Highest action number of the grammar.
int last();
// The handler name of an action ("" when the grammar names none).
const char* name(int action);
// The action of a handler name; 0 when the grammar has none of that name.
int number(const char* name);
// Handlers by action number, 0 .. last(); null where no handler is bound yet, in
// which case the action passes its first value on, as action 0 does.
const std::vector<pde_handler>& bound();
// Names of the grammar's actions that have no handler bound, in action order.
std::vector<const char*> unbound();

}  // namespace pde_actions

// Every bound handler, by the grammar's names; the reader's sections add theirs here.
extern const pde_binding pde_bindings[];
extern const int pde_binding_count;

// Binds `name` to `handler` by writing the function's own name: PDE_BIND(rdexpr::plus).
#define PDE_BIND(f) \
  pde_binding { #f, &f }
