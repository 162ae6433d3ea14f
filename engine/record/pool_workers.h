// How many of the run's workers a pool job over n items is shared among.
#pragma once
#include "baselib/runtime/bthread.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"

namespace pdedat {

// 0 when the job runs on the calling thread: without a pool, with a lone worker
// (handing it the whole job only adds two hand-overs, each a wake-up on a busy
// machine) and below pool_least_cells items, where waking the workers costs more
// than they save.
inline int pool_workers(const pderec* p, int n) {
  ServiceThreadVector* pool = p->owner ? p->owner->pool() : nullptr;
  return pool && pool->count() > 1 && n >= p->pool_least_cells ? pool->count() : 0;
}

}  // namespace pdedat
