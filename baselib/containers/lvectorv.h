// lvectorv, a vector of pointers to lvector, and lvectorpool, the locked pool
// that lends integer work vectors.
#pragma once
#include "baselib/containers/lvector.h"
#include "baselib/containers/pointer_vector.h"

class lvectorv : public owned_pointers<lvectorv, lvector, vector_list<lvectorv, lvector*>> {
 public:
  static constexpr const char* kName = "lvectorv";
  static constexpr const char* kCreateTrace = "lvectorv::create";
  static constexpr const char* kReleaseTrace = "lvectorv::release";

  using owned_pointers::owned_pointers;
  using owned_pointers::release;

  // Drops the null pointers; the count kept is the new length.
  lvectorv& compact() {
    owned_pointers::compact();
    return *this;
  }
};

class lvectorpool : public work_pool<lvectorpool, lvectorv, lvector> {
 public:
  static constexpr const char* kHolder = "lvectorpool::get_work";
  using work_pool::work_pool;
};
