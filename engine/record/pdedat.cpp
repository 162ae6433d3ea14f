// Report lines of the problem log and the nonlinearity test of an equation set.
#include "baselib/runtime/trace.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"

namespace pdedat {

void log_message(pderec* p, const char* text, const char* text2) {
  TRACE("pdedat::log_message");
  if (p->owner) p->owner->log_elapsed_time(text, text2);
}

bool check_param_flags(pderec* p, const nvector& vars) {
  TRACE("pdedat::check_param_flags");
  p->eq_vars.copy(vars);
  if (p->NONLINEAR) return true;
  for (int i = 1; i <= vars.length(); ++i) {
    int v = vars[i];
    if (v >= 1 && v <= p->variables.used && p->variables[v]->nonlinear) return true;
  }
  return false;
}

}  // namespace pdedat
