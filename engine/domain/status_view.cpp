// The installed status view of the domain and the mesh generators, silent by default.
#include "engine/domain/status_view.h"

namespace {
status_view silent;
status_view* installed = &silent;
}  // namespace

status_view& status_pane() { return *installed; }

status_view* set_status_pane(status_view* v) {
  status_view* old = installed;
  installed = v ? v : &silent;
  return old;
}
