// Export statements, printed output (PRINT, FILE, FORMAT) and picture exports.
#include <strings.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/exporter.h"
#include "engine/plot/plotbase.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/rdplot.h"
#include "engine/reader/truncate.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

using namespace rdsupport;
using rdplot::current;

namespace {

// What each exporter makes: kind, grid density (-1 CDFGRID, -2 CONTOURGRID), merge
// flag (-1 the SELECT default), flavour, and the pause on a cubic basis.
struct exporter_kind {
  const char* name;
  int kind;
  int density;
  int merge;
  int flavour;
  const char* cubic;
};
constexpr int kCdfGrid = -1, kContourGrid = -2, kDefaultMerge = -1;
constexpr exporter_kind kExporters[] = {
    {"CDF", cdfexport, kCdfGrid, kDefaultMerge, 0, nullptr},
    {"TECPLOT", tecpexport, 0, 1, 0, "Can't Generate TECPLOT Output from CUBIC basis"},
    {"ACUMESH", tecpexport, 0, 1, 1, "Can't Generate AcuMesh Output from CUBIC basis"},
    {"VTK", vtkexport, 0, 0, 0, "VTK format does not support CUBIC basis"},
    {"VTKLIN", vtklinexport, 0, 0, 0, nullptr},
    {"TABLE", tblexport, kContourGrid, kDefaultMerge, 0, nullptr},
    {"TRANSFER", xferexport, kContourGrid, kDefaultMerge, 0, nullptr},
};

// The full name a file is opened under: relative names are taken from the working folder.
std::filesystem::path opened_as(const std::string& name) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(name, ec), ec);
  return ec ? std::filesystem::path(name).lexically_normal() : full;
}

// What a file written at `target` would destroy: the script, one of its include or data
// files, or a file the run keeps open while it goes on. Null when it is none of them.
const char* replaced_file_of(parse_pde& p, const std::filesystem::path& target) {
  const pderec& pr = problem(p);
  for (int i = 1; i <= p.files.count; ++i)
    if (p.files.files[i] && opened_as(p.files.files[i]->name.c_str()) == target)
      return i == 1 ? "the script being run" : "an include file of the script";
  for (const bstring& data : p.data_files)
    if (opened_as(data.c_str()) == target) return "a data file the script reads";
  static const char* const kOutputs[][2] = {
      {".log", "the problem log"}, {".dbg", "the trace log"}, {".pg6", "the plot file"}};
  const std::string stem = std::string(pr.folder.c_str()) + pr.pdename.c_str();
  for (const auto& output : kOutputs)
    if (opened_as(stem + output[0]) == target) return output[1];
  return nullptr;
}

// What the export FILE would destroy, as the item would name it without a stage, mode
// or time number. Null when it names none of the files above.
const char* replaced_input(parse_pde& p, const bstring& given) {
  const pderec& pr = problem(p);
  bstring dir, name, ext;
  split_path(given.c_str(), dir, name, ext, '/');
  if (dir.empty()) dir.assign(pr.folder);
  if (!dir.empty() && dir[dir.length() - 1] != '/') dir.append("/");
  return replaced_file_of(p, opened_as(std::string(dir.c_str()) + name.c_str() + ext.c_str()));
}

const exporter_kind* find_exporter(const bstring& name) {
  for (const exporter_kind& e : kExporters)
    if (strcasecmp(name.c_str(), e.name) == 0) return &e;
  return nullptr;
}

void make_export(parse_pde& p, const exporter_kind& e, const textlocator& where) {
  pderec& r = problem(p);
  if (e.cubic && r.ORDER == 3) pdedat::pause_quit(&r, e.cubic, 0);
  rdplot::new_plotrec(p, e.kind, where, 0);
  const int density = e.density == kCdfGrid ? r.CDFGRID : e.density == kContourGrid ? r.CONTOURGRID : e.density;
  rdplot::new_meshrec(p, density, where, 0);
  plotrec& rec = current(p);
  if (e.merge != kDefaultMerge) rec.merge = static_cast<uint8_t>(e.merge);
  rec.flavour = static_cast<uint8_t>(e.flavour);
}

// The argument and its text wait for the completion of the statement.
void pend(parse_pde& p, const parsevalue& after, parsevalue& arg, bool caption) {
  plot_state& s = p.plotting;
  bstring text;
  rdplot::phrase_text(text, after.loc, arg.loc);
  if (caption) current(p).captions.append(text);
  s.pending.push(arg.tree);
  arg.tree = nullptr;
  s.pending_text.append(text);
}

int16_t short_of(double x) { return rdexpr::truncate_to<int16_t>(x); }

}  // namespace

namespace rdplot {

void startexport(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::startexport");
  const exporter_kind* e = find_exporter(v[0].text);
  if (!e) Thrower::internal_error("UNKNOWN EXPORTER");
  make_export(p, *e, v[0].loc);
  pend(p, v[1], v[2], true);
  v[0].loc = v[2].loc;
}

void startexport0(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::startexport0");
  const exporter_kind* e = find_exporter(v[0].text);
  if (!e || e->kind != xferexport) fail(v[0], "Unrecognized plot control");
  make_export(p, *e, v[0].loc);
  v[0].loc = v[1].loc;
}

void nextexport(parse_pde& p, parsevalue* v, int) {
  pend(p, v[1], v[2], false);
  v[0].loc = v[2].loc;
}

void pronly(parse_pde& p, parsevalue*, int) { current(p).printonly = 1; }

void plotprint(parse_pde& p, parsevalue* v, int) {
  current(p).print = 1;
  v[0].loc = v[1].loc;
}

void printstar(parse_pde&, parsevalue* v, int) { fail(v[2], "* option no longer supported.\nUse PRINT or TRANSFER"); }

void printnum(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::printnum");
  plotrec& r = current(p);
  int16_t n = short_of(rdexpr::constize(p, v[3]));
  r.print = 1;
  r.printcounts[0] = r.printcounts[1] = n;
  r.printcounts[2] = 0;
  v[0].loc = v[4].loc;
}

void printnum2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::printnum2");
  plotrec& r = current(p);
  int16_t n = short_of(rdexpr::constize(p, v[3]));
  int16_t m = short_of(rdexpr::constize(p, v[5]));
  r.print = 1;
  r.printcounts[0] = n;
  r.printcounts[1] = m;
  r.printcounts[2] = 0;
  v[0].loc = v[6].loc;
}

void printfile(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::printfile");
  plotrec& r = current(p);
  bool picture = false;
  for (int16_t w : r.picture_width) picture = picture || w != 0;
  if (!r.print && !picture && !is_export_kind(r.kind)) fail(v[1], "No EXPORT has been specified");
  if (const char* what = replaced_input(p, v[2].text)) {
    const std::string message = format_text("Export FILE %s would overwrite %s", v[2].text.c_str(), what);
    fail(v[2], message.c_str());
  }
  r.filename.move(v[2].text);
  r.file_given = 1;
  p.plotting.file_loc = v[2].loc;
  v[0].loc = v[2].loc;
}

void check_outputs(parse_pde& p) {
  TRACE("rdplot::check_outputs");
  plot_state& s = p.plotting;
  const plotrec& r = *s.rec;
  // Said at the FILE name where the statement gives one, else at the statement.
  const textlocator& at = r.file_given ? s.file_loc : r.source;
  for (const std::string& file : exporter::output_files(r)) {
    const std::filesystem::path target = opened_as(file);
    const std::string shown = r.file_given ? std::string(r.filename.c_str()) : target.filename().string();
    if (const char* what = replaced_file_of(p, target))
      Thrower::parse_error(at, format_text("Export FILE %s would overwrite %s", shown.c_str(), what).c_str());
    // A monitor's file is written again and again while the run goes on: the final plots
    // may take it over.
    for (const plot_state::output& earlier : s.outputs)
      if (earlier.file == target.string() && earlier.monitor == (r.monitor != 0))
        Thrower::parse_error(at, format_text("Export FILE %s would overwrite the output of the item at line %d",
                                             shown.c_str(), earlier.line).c_str());
  }
  // Recorded once the whole statement passes: two pictures of one statement differ.
  for (const std::string& file : exporter::output_files(r))
    s.outputs.push_back({opened_as(file).string(), r.source.line, r.monitor != 0});
}

void printformat(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::printformat");
  plotrec& r = current(p);
  r.format.move(v[2].text);
  r.format_given = 1;
  r.format_loc = v[2].loc;
  v[0].loc = v[2].loc;
}

bool exportmods(parse_pde& p, const bstring& name, double width, const double* second) {
  static const char* const kFormats[plotrec::kPictures] = {"PNG", "BMP", "XPM", "PPM", "EMF", "EPS"};
  for (int f = 0; f < plotrec::kPictures; ++f) {
    if (strcasecmp(name.c_str(), kFormats[f]) != 0) continue;
    plotrec& r = current(p);
    r.picture_width[f] = short_of(width);
    if (second) r.picture_value[f] = short_of(*second);
    return false;
  }
  return true;
}

}  // namespace rdplot
