// Life cycle of TRANSFER records and of the problem's TRANSFER list.
#include "engine/mesh/xfer.h"

#include "baselib/runtime/trace.h"
#include "engine/expr/element.h"
#include "engine/expr/eval_xfer.h"
#include "engine/expr/locator.h"
#include "engine/mesh/coremesh.h"

namespace {
xfer::mesh_maker installed_maker = nullptr;
}

void xfer::install_lookup() { treeval::set_xfer_lookup(treeval::xfer_value); }

namespace {
// Also at program start, for what evaluates without a run driver (the engine's own stage tests).
[[maybe_unused]] const bool lookup_installed = (xfer::install_lookup(), true);
}  // namespace

xfer::mesh_maker xfer::set_mesh_maker(mesh_maker maker) {
  mesh_maker before = installed_maker;
  installed_maker = maker;
  return before;
}

xfer::xfer(pderec* problem) {
  TRACE("xfer::xfer");
  element = new ::element();
  locator = new ::locator();
  if (installed_maker) xmesh = installed_maker(problem);
}

xfer::~xfer() {
  delete xmesh;
  delete locator;
  delete element;
}

int xfer::push(xfervector& table, pderec* problem) {
  int n = table.append([problem] { return new xfer(problem); });
  table.items[n]->xfernum = n;
  return n;
}
