// The one call that installs the seams of the lower folders.
#include "engine/solve/engine_seams.h"

#include "engine/domain/domain.h"
#include "engine/mesh/xfer.h"
#include "engine/plot/status_display.h"

void install_engine_seams() {
  doplot::install_status_view();
  domain::install_region_facts();
  xfer::install_lookup();
}
