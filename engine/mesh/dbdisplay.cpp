// The mesh debug display's entry points. This build has no debug pictures: the cell
// and the message go to the calling thread's log.
#include "engine/mesh/dbdisplay.h"

#include <cstdio>

#include "baselib/runtime/threadrec.h"

void show_dbcell(coremesh*, int cell, const char* message) {
  std::fprintf(thread_out(), "SHOW_DBCELL %d %s\n", cell, message ? message : "");
}
