// Saying a failed output on every stream the run writes to, and counting it.
#include "engine/record/failed_output.h"

#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"

namespace failed_output {

void say(pderec* p, const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
  FILE* out = thread_out();
  if (out != stdout) std::fprintf(out, "%s\n", text);
  if (p && p->owner) {
    p->owner->failed_outputs.fetch_add(1);
    p->owner->log_elapsed_time(text, "\n");
  }
}

}  // namespace failed_output
