// Engine record: binding to a problem, the per-thread record and its teardown.
#include "engine/expr/mrvntls.h"

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/record/pderec.h"

mrvnTLS::mrvnTLS() {
  for (int k = 0; k < kContexts; ++k) evaluators[k].set_home(&elements[k], &locators[k]);
}

mrvnTLS::~mrvnTLS() {
  for (auto& v : work) v.release();
  // The arrays themselves are destroyed afterwards, each from the last to the first.
}

void mrvnTLS::bind(pderec* p) {
  TRACE("mrvnTLS::bind");
  problem = p;
  owner = p ? p->owner : nullptr;
  coord_names = p ? &p->coord_names : nullptr;
  var_names = p ? &p->var_names : nullptr;
  for (evaluator& e : evaluators) e.bind(p);
}

namespace {
void release_engine_record() {
  threadrec* r = thread_record();
  if (!r || !r->engine) return;
  delete r->engine;
  r->engine = nullptr;
}
}  // namespace

mrvnTLS* mrvnTLS::of_thread() {
  threadrec* r = thread_record();
  if (!r->engine) {
    add_thread_exit_hook(&release_engine_record);
    r->engine = new mrvnTLS();
  }
  return r->engine;
}
