// The equation analysis's answers about regions without a domain, and the installed ones.
#include "engine/expr/region_facts.h"

#include <atomic>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/exception.h"

namespace {
const region_facts without_domain;
// Each run driver installs the answers again while other runs analyse.
std::atomic<const region_facts*> installed{&without_domain};
}  // namespace

bool region_facts::ordinary(const pderec*, int) const { return true; }
bool region_facts::void_brick(const pderec*, int) const { return false; }

void region_facts::base_and_layer(const pderec*, int c, int& base, int& layer) const {
  base = c;
  layer = 0;
}

void region_facts::caption(const pderec*, int c, bstring& text) const {
  text = bstring(format_text("Region %d", c).c_str());
}

void region_facts::condition_regions(const pderec*, const formulas&, int, const bcrec&, lvector&) const {}

const region_facts& regions_of_domain() { return *installed.load(std::memory_order_acquire); }

const region_facts* set_region_facts(const region_facts* facts) {
  return installed.exchange(facts ? facts : &without_domain, std::memory_order_acq_rel);
}
