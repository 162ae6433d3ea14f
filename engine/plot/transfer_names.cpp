// A file name written as a plain name where the script needs a string.
#include "engine/plot/transfer_names.h"

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/reader/parsevalue.h"

namespace transfer {

void needfilename(parse_pde&, parsevalue* v, int) {
  TRACE("transfer::needfilename");
  Thrower::parse_error(v[2].loc, "File Name Expected");
}

}  // namespace transfer
