// The output file of the mesh export writers and the material count they loop over.
#include "engine/plot/exporter_mesh.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "baselib/runtime/exception.h"
#include "engine/domain/domain.h"
#include "engine/mesh/coremesh.h"
#include "engine/plot/exporter.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace exporter {

export_file::export_file(plotrec& r, const char* mode, const char* failure) : rec_(r) {
  file_ = open_output(r.exportname, mode, temp_);
  if (!file_) {
    output_failed(r, format_text("%s %s", failure, r.exportname.c_str()).c_str(), errno, failure);
    return;
  }
  line_ = report_filename(r);
}

export_file::~export_file() {
  // Left without finish (a failure on the way): what was written is not the export.
  if (file_) {
    std::fclose(file_);
    if (!temp_.empty()) discard_part(temp_);
  }
  clear_report(rec_, line_);
}

void export_file::finish() {
  if (!file_) return;
  FILE* f = file_;
  file_ = nullptr;
  if (close_output(f, temp_)) return;
  // No pause: it would end the run at the next traced call, which may be a destructor of
  // the writer's own locals. The run goes on and ends failed, as for a print file.
  output_failed(rec_, format_text("Can't write Export FILE %s", rec_.exportname.c_str()).c_str(), errno, nullptr,
                temp_);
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
