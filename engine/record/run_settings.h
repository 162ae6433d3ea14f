// What the script sets on the run thread that owns the problem: the worker count, the
// random generator and the files to delete when its run page closes.
#pragma once
#include <cstdint>

#include "baselib/numerics/ranfgen.h"
#include "baselib/runtime/bstringvector.h"

class run_settings {
 public:
  // SELECT THREADS; the run control caps it when it makes the pool.
  int32_t workers = 1;
  // SELECT RANDOM_SEED reseeds it.
  ranfgen random;
  // DELETE entries of every run of the page, lower case, in order.
  bstringvector delete_list;

  // Removes folder + script + "." + entry for each entry; missing files are no error.
  void remove_deleted(const char* folder, const char* script) const;
};
