// dvectorv, a vector of pointers to dvector (a stack of work vectors), and
// dvectorpool, the locked pool that lends them.
#pragma once
#include "baselib/containers/dvector.h"
#include "baselib/containers/pointer_vector.h"

class dvectorv : public owned_pointers<dvectorv, dvector, vector_model<dvectorv, dvector*>> {
 public:
  static constexpr const char* kName = "dvectorv";
  static constexpr const char* kCreateTrace = "dvectorv::create";

  using owned_pointers::owned_pointers;
  using owned_pointers::release;

  // Every vector of slots 1..len becomes a copy of v (an empty slot gets one first).
  void copy_to_each(const dvector& v) { copy_into_slots(v); }
};

class dvectorpool : public work_pool<dvectorpool, dvectorv, dvector> {
 public:
  static constexpr const char* kHolder = "dvectorpool::get_work";
  using work_pool::work_pool;
};
