// The installed status view of the domain and the mesh generators, silent by default.
#include "engine/domain/status_view.h"

#include <atomic>

namespace {
status_view silent;
// Each run driver installs the view again while other runs draw through it.
std::atomic<status_view*> installed{&silent};
}  // namespace

status_view& status_pane() { return *installed.load(std::memory_order_acquire); }

status_view* set_status_pane(status_view* v) { return installed.exchange(v ? v : &silent, std::memory_order_acq_rel); }
