// The output file of the mesh export writers and the material count they loop over.
#include "engine/plot/exporter_mesh.h"

#include <algorithm>

#include "baselib/runtime/exception.h"
#include "engine/domain/domain.h"
#include "engine/mesh/coremesh.h"
#include "engine/plot/exporter.h"
#include "engine/plot/plotrec.h"
#include "engine/record/pderec.h"

namespace exporter {

export_file::export_file(plotrec& r, const char* mode, const char* failure) : rec_(r) {
  file_ = std::fopen(r.exportname.c_str(), mode);
  if (!file_) {
    if (r.owner) pdedat::pause_quit(r.owner, failure, 0);
    return;
  }
  line_ = report_filename(r);
}

export_file::~export_file() {
  if (file_) std::fclose(file_);
  clear_report(rec_, line_);
}

void export_file::finish() {
  if (!file_) return;
  const bool failed = std::ferror(file_) != 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if ((failed || !closed) && rec_.owner)
    pdedat::pause_quit(rec_.owner, format_text("Can't write Export FILE %s", rec_.exportname.c_str()).c_str(), 0);
}

int material_count(const pderec* p, const coremesh& m) {
  int n = 0;
  if (p && p->domain)
    for (int i = 1; i <= p->domain->region_materials.length(); ++i) n = std::max(n, p->domain->region_materials[i]);
  for (int c = 1; c <= m.NCELLS; ++c)
    if (m.cell_in_use(c)) n = std::max(n, static_cast<int>(m.CELLMAT[c]));
  return n;
}

}  // namespace exporter
