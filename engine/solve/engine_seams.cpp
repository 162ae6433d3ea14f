// The one call that installs the seams of the lower folders.
#include "engine/solve/engine_seams.h"

#include "engine/domain/domain.h"
#include "engine/expr/tree_print.h"
#include "engine/fem/fit_ops.h"
#include "engine/mesh/compmesh.h"
#include "engine/mesh/xfer.h"
#include "engine/plot/exporter.h"
#include "engine/plot/status_display.h"
#include "engine/solve/problem_parts_maker.h"

// Fills the hooks through which lower folders reach services above them. The full set includes the
// start set, so a solver thread needs one call, while a program without a run driver can install
// the start set alone.
void install_engine_seams() {
  install_start_seams();
  trees::install_services();
  doplot::install_status_view();
  domain::install_region_facts();
  xfer::install_lookup();
  compmesh::install_transfer_maker();
  exporter::install_export_release();
}

void install_start_seams() {
  install_problem_parts();
  install_fit_services();
}
