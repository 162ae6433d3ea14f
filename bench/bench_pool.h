// The worker pools the benchmarks share: one per worker count, kept for the whole run.
#pragma once
#include <cstdio>
#include <map>
#include <memory>

#include "baselib/runtime/bthread.h"

// The pool of that many workers; null for 0, the plain form.
inline ServiceThreadVector* pool_of(int workers) {
  static std::map<int, std::unique_ptr<ServiceThreadVector>> pools;
  if (workers <= 0) return nullptr;
  auto& p = pools[workers];
  if (!p) p = std::make_unique<ServiceThreadVector>(workers, stdout, stdout);
  return p.get();
}
