// The analysis's and the evaluator's way to the fit operations: those their folder installs.
#include "engine/expr/fit_services.h"

#include <atomic>

#include "baselib/runtime/thrower.h"

namespace {
// Each run driver installs them again while other runs evaluate.
std::atomic<const fit_services*> installed{nullptr};
}  // namespace

const fit_services& installed_fits() {
  const fit_services* s = installed.load(std::memory_order_acquire);
  if (!s) Thrower::internal_error("No fit operations");
  return *s;
}

const fit_services* set_fit_services(const fit_services* services) {
  return installed.exchange(services, std::memory_order_acq_rel);
}
