// The linear-solver method and preconditioner chosen from the SELECT switches.
#include "baselib/runtime/thrower.h"
#include "engine/fem/operate.h"
#include "engine/record/pderec.h"

namespace operate {

namespace {

// These values are stored as plain integers in p->method and p->precon, so reordering changes the
// codes.
enum methods { orthomin, bicgstab, lanczos, vandenberg, pcg, lsqr };
enum preconditioners { no_precon, dinv, ata, binv, ilu, blu, unchosen = 9 };

// A switch can also be not_given, so "not off" does not mean "on".
bool on(uint8_t s) { return s == pderec::choice_on; }
bool off(uint8_t s) { return s == pderec::choice_off; }

}  // namespace

bool nodal_variable(const pderec* p, int v) {
  return v >= 1 && v <= p->variables.used && p->variables.items[v] && p->variables.items[v]->kind == 0;
}

void set_method(pderec* p) {
  int nodal = 0;
  for (int v = 1; v <= p->n_vars; ++v) nodal += nodal_variable(p, v) ? 1 : 0;
  // Block inverses only pay with more than one unknown per node.
  const bool blocks = !off(p->BIPRECON) && nodal > 1;
  int pre = unchosen;
  // The first match wins: PRECONDITION off overrides every other switch, and DIPRECON on hides a
  // BANDLU request along with its constraint check.
  if (off(p->PRECONDITION)) {
    pre = no_precon;
  } else if (on(p->DIPRECON)) {
    pre = dinv;
  } else if (on(p->ICCG)) {
    pre = ilu;
    // loading::map_matrix reads REORDER when it decides on renumbering, so this takes effect only
    // if set before that call.
    p->REORDER = 1;
  } else if (on(p->BANDLU)) {
    if (p->n_constraints > 0) Thrower::internal_error("BANDLU Cannot Support Constraints");
    pre = blu;
    p->REORDER = 1;
  } else if (on(p->ATAPRECON)) {
    pre = ata;
  } else if (on(p->BIPRECON)) {
    pre = binv;
  }
  // Fills in a default without overriding an explicit choice: BICGSTAB alone gives no_precon, with
  // DIPRECON on it keeps dinv. Each branch below calls it, so unchosen is never stored.
  auto otherwise = [&](int choice) {
    if (pre == unchosen) pre = choice;
  };
  const int fallback = (on(p->ICCG) || (p->ICCG == pderec::not_given && !p->timedep)) ? ilu : (blocks ? binv : dinv);
  int method = orthomin;
  if (on(p->BICGSTAB)) {
    method = bicgstab;
    otherwise(no_precon);
  } else if (on(p->VANDENBERG)) {
    method = vandenberg;
    otherwise(blocks ? binv : ata);
  } else if (on(p->LANCZOS)) {
    method = lanczos;
    otherwise(blocks ? binv : dinv);
  } else if (on(p->PCG)) {
    method = pcg;
    otherwise(fallback);
  } else if (on(p->LSQR)) {
    method = lsqr;
    otherwise(blocks ? binv : ata);
  } else {
    otherwise(fallback);
  }
  p->method = method;
  p->precon = pre;
  p->solver.method = method;
}

}  // namespace operate
