// The problem record's way to the maker of its parts: the one the run driver's folder installs.
#include "engine/record/problem_parts.h"

#include <atomic>

namespace problem_parts {

namespace {
std::atomic<const maker*> installed{nullptr};
}  // namespace

const maker* set_maker(const maker* m) { return installed.exchange(m, std::memory_order_acq_rel); }

void make(pderec& p) {
  if (const maker* m = installed.load(std::memory_order_acquire)) m->make(p);
}

void release(pderec& p) {
  if (const maker* m = installed.load(std::memory_order_acquire)) m->release(p);
}

void reset_formulas(pderec& p) {
  if (const maker* m = installed.load(std::memory_order_acquire)) m->reset_formulas(p);
}

}  // namespace problem_parts
