// The netCDF export of a plot record: its grid over the plot box, the dataset opened at
// the first export and kept in the record, one record per export of a time-dependent,
// staged or eigenvalue run, and the closing of the datasets at the end of a stage.
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/expr/locator.h"
#include "engine/plot/cdf_export.h"
#include "engine/plot/cdfdataset.h"
#include "engine/plot/exporter.h"
#include "engine/plot/plotbase.h"
#include "engine/plot/point_probe.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace exporter {

namespace {

constexpr double kFindTolerance = 0.1;

// Items at grid points: the cell that holds the point (or lies next to it), its region's tree.
class grid_sampler : public cdf_sampler {
 public:
  grid_sampler(plotrec& r, const plotbase& b) : rec_(r), base_(b), probe_(r.owner) {}
  bool value(int item, const dpoint3& p, double& out) override {
    if (probe_.place(p, kFindTolerance) == 0) return false;
    if (base_.oncutplane) probe_.loc.set_normal(base_.cutplane.N);
    out = probe_.value(rec_.regiontrees[item]);
    return true;
  }

 private:
  plotrec& rec_;
  const plotbase& base_;
  point_probe probe_;
};

// The dataset is written beside its name (its `part`) and takes it when closed whole; a
// device or a pipe is written in place. False, with errno, where no file can be made.
bool name_dataset(CDFdataset& cdf, const plotrec& r, std::string& name) {
  bool in_place = false;
  cdf.part = part_name(r.exportname.c_str(), in_place);
  name = in_place ? std::string(r.exportname.c_str()) : cdf.part;
  return !name.empty();
}

// A dataset whose write failed: closed without a word more, its temporary removed.
void drop(CDFdataset& cdf) {
  try {
    cdf.close();
  } catch (const rt_exception&) {
    // Already failed: the close's own failure says nothing new.
  }
  cdf.open = false;
  if (!cdf.part.empty()) discard_part(cdf.part);
}

// The box `now` reaches past `grid` by more than rounding.
bool beyond(const dpoint3& low, const dpoint3& high, const dpoint3& grid_low, const dpoint3& grid_high) {
  const double lows[3] = {low.x, low.y, low.z}, highs[3] = {high.x, high.y, high.z};
  const double glows[3] = {grid_low.x, grid_low.y, grid_low.z}, ghighs[3] = {grid_high.x, grid_high.y, grid_high.z};
  for (int d = 0; d < 3; ++d) {
    const double slack = 1e-9 * std::max({1.0, ghighs[d] - glows[d], std::abs(ghighs[d]), std::abs(glows[d])});
    if (lows[d] < glows[d] - slack || highs[d] > ghighs[d] + slack) return true;
  }
  return false;
}

int pick(int requested, int other) { return requested >= 1 ? requested : other; }

// The grid over the ZOOM box (or the domain's bounds, on a moving mesh where its nodes
// are now); the counts go back into the geometry.
void grid_layout(pderec* p, plotbase& b, cdf_layout& L) {
  b.zoom_box();
  const dbox3 box = sample_box(p, &b);
  const int dim = p->dimension;
  L.count[0] = std::max(1, static_cast<int>(b.npointx));
  L.count[1] = dim >= 2 ? pick(b.npointy, L.count[0]) : 1;
  L.count[2] = dim >= 3 ? pick(b.npointz, L.count[0]) : 1;
  b.npointx = static_cast<int16_t>(L.count[0]);
  if (dim >= 2) b.npointy = static_cast<int16_t>(L.count[1]);
  if (dim >= 3) b.npointz = static_cast<int16_t>(L.count[2]);
  L.low = dpoint3{box.xmin, dim >= 2 ? box.ymin : 0, dim >= 3 ? box.zmin : 0};
  L.high = dpoint3{box.xmax, dim >= 2 ? box.ymax : 0, dim >= 3 ? box.zmax : 0};
}

void layout_of(plotrec& r, plotbase& b, cdf_layout& L) {
  pderec* p = r.owner;
  L.title.assign(p->title);
  for (int d = 1; d <= p->dimension && d <= p->coord_names.length(); ++d) L.coordnames.append(p->coord_names[d]);
  if (p->timedep) L.record_name.assign(p->coord_names.length() >= 4 ? p->coord_names[4].c_str() : "t");
  else if (p->STAGES > 1) L.record_name.assign("Stage");
  else if (p->eigen) L.record_name.assign("Mode");
  for (int j = 1; j <= r.regiontrees.length(); ++j) L.names.append(j <= r.argnames.length() ? r.argnames[j] : bstring());
  L.doubles = p->CDFDOUBLE ? 1 : 0;
  grid_layout(p, b, L);
}

}  // namespace

void cdf_export(plotrec& r) {
  TRACE("exporter::cdf_export");
  pderec* p = r.owner;
  plotbase& b = *p->plotbases[r.base];
  // A plot on a surface or a cut plane of a 3-D problem has no export of its own: the
  // item says so, as TABLE does, writes no file, and the run goes on.
  if (p->dimension == 3 && (b.onsurface > 0 || b.oncutplane)) {
    frontend().warningmsg(product_name.c_str(), "CDF on Surface not yet implemented.");
    return;
  }
  cdf_layout L;
  layout_of(r, b, L);
  if (r.cdf && !r.cdf->open) return;  // its failure was said; the item writes no more
  if (!r.cdf) {
    print_file_name(r, ".cdf", true, 2, r.frame);
    auto* cdf = new CDFdataset();
    bool made = false;
    std::string name;
    try {
      made = name_dataset(*cdf, r, name) && cdf_init(*cdf, L, name.c_str());
    } catch (const rt_exception& e) {
      if (e.kind != 2) throw;
      errno = cdf->stream.status;
    }
    if (!made) {
      const int error = errno;
      const bool opened = cdf->state != 0;
      drop(*cdf);
      delete cdf;
      const char* failure = opened ? "Can't write Export FILE" : "Can't open CDF output file";
      output_failed(r, format_text("%s %s", failure, r.exportname.c_str()).c_str(), error);
      return;
    }
    r.cdf = cdf;
    r.cdf_low = L.low;
    r.cdf_high = L.high;
    // Mode copies write into the one dataset of their first mode.
    if (r.parent) r.parent->cdf = cdf;
  } else if (!r.parent) {
    // The file holds one grid, that of its first record: a domain that has since moved
    // or grown past it is written where the grid still meets it, and the run is told.
    if (!r.cdf->outgrown && beyond(L.low, L.high, r.cdf_low, r.cdf_high)) {
      r.cdf->outgrown = true;
      frontend().warningmsg(product_name.c_str(),
                            format_text("The domain now reaches beyond the grid of the first record of %s:\n"
                                        "the file holds no values outside that grid.",
                                        r.exportname.c_str())
                                .c_str());
    }
    L.low = r.cdf_low;
    L.high = r.cdf_high;
  }
  const int line = report_filename(r);
  const double record = p->timedep ? p->time : p->STAGES > 1 ? p->stage : p->mode;
  grid_sampler sampler(r, b);
  bool ok = false;
  try {
    ok = cdf_record(*r.cdf, L, record, r.frame, sampler);
  } catch (const rt_exception& e) {
    if (e.kind != 2) throw;
    errno = r.cdf->stream.status;
  }
  clear_report(r, line);
  if (!ok) {
    const int error = errno;
    drop(*r.cdf);
    output_failed(r, format_text("Can't write Export FILE %s", r.exportname.c_str()).c_str(), error);
  }
}

void close_exports(pderec* p) {
  TRACE("exporter::close_exports");
  for (int k = 1; k <= p->plots.used; ++k) {
    plotrec* r = p->plots[k];
    if (!r || r->kind != cdfexport || r->parent) continue;
    CDFdataset* cdf = r->cdf;
    if (!cdf) continue;
    if (cdf->open) {
      const std::string& part = cdf->part;
      int error = 0;
      try {
        cdf->close();
      } catch (const rt_exception& e) {
        if (e.kind != 2) throw;
        error = cdf->stream.status ? cdf->stream.status : EIO;
      }
      if (!error && !part.empty() && !replace_by_part(part)) error = errno;
      if (error) {
        if (!part.empty()) discard_part(part);
        output_failed(*r, format_text("Can't write Export FILE %s", r->exportname.c_str()).c_str(), error, nullptr,
                      part);
      }
    }
    delete cdf;
    // Every copy of the item let go of the dataset too.
    for (int j = 1; j <= p->plots.used; ++j)
      if (p->plots[j] && p->plots[j]->cdf == cdf) p->plots[j]->cdf = nullptr;
  }
}

void discard_export(plotrec& r) {
  // Mode copies share their first mode's dataset, which that record drops.
  if (!r.cdf || r.parent) return;
  discard_dataset(r.cdf);
  r.cdf = nullptr;
}

void install_export_release() { plotrec::set_export_release(&discard_export); }

// Also at program start, for what frees plot records without a run driver.
[[maybe_unused]] const bool export_release_installed = (install_export_release(), true);

void discard_dataset(CDFdataset* cdf) {
  if (!cdf) return;
  drop(*cdf);
  delete cdf;
}

}  // namespace exporter
