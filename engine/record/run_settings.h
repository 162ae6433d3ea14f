// What the script sets on the run thread that owns the problem: the worker count, the
// random generator, the files to delete when its run page closes, and a BATCH list.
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
  // BATCH: the paths of the scripts to run in order, the seconds between runs, the
  // script read was a BATCH list, this run was started from one, and a stop of the
  // list asked for.
  bstringvector batch_list;
  int32_t delay = 1;
  uint8_t batch_flag = 0;
  uint8_t batch_child = 0;
  uint8_t batch_stop = 0;

  // Removes folder + script + "." + entry for each entry; missing files are no error.
  void remove_deleted(const char* folder, const char* script) const;
};
