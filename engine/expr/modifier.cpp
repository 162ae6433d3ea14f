// Modifier context: binding to a problem, a compartment and a stage.
#include "engine/expr/modifier.h"

#include "baselib/runtime/trace.h"
#include "engine/expr/formulas.h"
#include "engine/record/pderec.h"

// Binds a context to a problem through init, which construction shares with later rebinding, so
// the pointers derived from the problem are set in one place.
modifier::modifier(pderec* p, int c, int s) { init(p, c, s); }

modifier::~modifier() {
  argclasses.Release(true);
  callstack.release();
  worklist.release();
}

void modifier::init(pderec* p, int c, int s) {
  problem = p;
  // A null problem leaves formulas and params null as well, never pointing into an earlier
  // problem.
  formulas = p ? p->formulas : nullptr;
  params = formulas ? &formulas->param_table : nullptr;
  compartment = c;
  stage = s;
  callstack.resize(0);
  argclasses.resize(0);
  nintercept = 0;
  mark_used = 0;
  spare_flag = 0;
}
