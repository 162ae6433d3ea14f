// Test stand-in of a solver thread with a worker pool of its own.
#pragma once
#include <cstdio>

#include "baselib/runtime/bthread.h"
#include "tests/support/problem_stand_ins.h"

class pool_owner : public test_owner {
 public:
  explicit pool_owner(int count) : workers_(count, stdout, stderr, "assembly") { threads = count; }
  ServiceThreadVector* pool() const override { return const_cast<ServiceThreadVector*>(&workers_); }

 private:
  ServiceThreadVector workers_;
};
