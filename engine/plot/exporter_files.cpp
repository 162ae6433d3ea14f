// Export and print file names, the opening of print and table files with their
// status lines, and the header block every text export starts with.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <strings.h>
#include <unistd.h>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/replaced_file.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/exporter.h"
#include "engine/record/failed_output.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/record/plotkind.h"
#include "engine/record/plotrec.h"
#include "engine/record/runpage.h"

namespace exporter {

namespace {

bstring file_name_of(const plotrec& r, const char* extension, bool no_number, int mode, int number) {
  const pderec* p = r.owner;
  bstring dir(p ? p->folder : bstring());
  bstring base(p ? p->pdename : bstring());
  bstring ext(extension ? extension : "");
  char item[16];
  // The copies of an item for further modes are the script's one item: they take its number.
  const plotrec& item_of = r.parent ? *r.parent : r;
  std::snprintf(item, sizeof item, "%2d", static_cast<int>(item_of.section_pos));
  if (item[0] == ' ') item[0] = '0';
  if (r.file_given) {
    bstring fdir, fname, fext;
    split_path(r.filename.c_str(), fdir, fname, fext, '/');
    if (!fdir.empty()) dir.assign(fdir);
    base.assign(fname);
    ext.assign(fext);
  } else if (mode == 1) {
    ext.append(item);
  } else {
    base.append("_").append(item);
  }
  if (!no_number && p) {
    int n = 0;
    if (p->eigen) n = p->mode;
    else if (p->STAGES > 1) n = p->stage;
    else if (p->timedep) n = number;
    if (p->eigen || p->STAGES > 1 || p->timedep) {
      char t[16];
      std::snprintf(t, sizeof t, "_%d", n);
      base.append(t);
    }
  }
  // A folder named without its closing separator still holds the file.
  if (!dir.empty() && dir[dir.length() - 1] != '/') dir.append("/");
  bstring name;
  name.concat(dir.c_str(), base.c_str(), ext.c_str());
  return name;
}

}  // namespace

void print_file_name(plotrec& r, const char* extension, bool no_number, int mode, int number) {
  TRACE("exporter::print_file_name");
  r.exportname.assign(file_name_of(r, extension, no_number, mode, number));
}

std::vector<std::string> output_files(const plotrec& r) {
  std::vector<std::string> files;
  auto add = [&](const char* extension, int mode) {
    files.emplace_back(file_name_of(r, extension, true, mode, 0).c_str());
  };
  switch (r.kind) {
    case tblexport: add(".tbl", 1); break;
    case vtkexport:
    case vtklinexport: add(".vtk", 2); break;
    case tecpexport: add(r.flavour ? ".acu" : ".dat", 2); break;
    case cdfexport: add(".cdf", 2); break;
    case xferexport: add(".dat", 2); break;
    default:
      if (r.print) add(".p", 1);
  }
  // Pictures take their format's extension: EPS always, the others unless the file's
  // own name holds it (EMF writes nothing).
  static const char* const kExtensions[plotrec::kPictures] = {".png", ".bmp", ".xpm", ".ppm", nullptr, ".eps"};
  for (int f = 0; f < plotrec::kPictures; ++f) {
    if (r.picture_width[f] == 0 || !kExtensions[f]) continue;
    std::string name = file_name_of(r, "", true, 2, 0).c_str();
    const std::string own = name.substr(name.rfind('/') + 1);
    bool holds = false;
    for (size_t i = 0; f != plotrec::kEPS && i + 4 <= own.size() && !holds; ++i)
      holds = strncasecmp(own.c_str() + i, kExtensions[f], 4) == 0;
    files.push_back(holds ? name : name + kExtensions[f]);
  }
  return files;
}

namespace {

// Names the print or table file and gives its open mode.
const char* name_print_file(plotrec& r, int kind, int counter, bool whole_run) {
  const bool history = r.kind == historyplot;
  print_file_name(r, kind == kPrintFile ? ".p" : ".tbl", whole_run || r.merge || history, 1, counter);
  const bool append = !history && counter > 1 && r.merge;
  return append ? "a" : "w";
}

void report_open_failure(plotrec& r) {
  const int error = errno;
  const std::string message = format_text("Can't open Export FILE %s", r.exportname.c_str());
  output_failed(r, message.c_str(), error, format_text("%s\n%s", message.c_str(), std::strerror(error)).c_str());
}

}  // namespace

FILE* get_print_file(plotrec& r, int kind, int counter, bool whole_run) {
  TRACE("exporter::get_print_file");
  FILE* f = std::fopen(r.exportname.c_str(), name_print_file(r, kind, counter, whole_run));
  if (!f) report_open_failure(r);
  return f;
}

namespace {

// The writer's own temporary for the name, open: -1 with `in_place` where the name is
// written in place, -1 with errno (temp empty) where none can be made beside it.
int open_part(const char* name, std::string& temp, bool& in_place) {
  temp.clear();
  const std::string target = replaced_file::link_target(name);
  in_place = target.empty() || !replaced_file::by_rename(target);
  return in_place ? -1 : replaced_file::make_temporary(target, temp);
}

}  // namespace

std::string part_name(const char* name, bool& in_place) {
  std::string temp;
  const int fd = open_part(name, temp, in_place);
  if (fd >= 0) ::close(fd);
  return temp;
}

FILE* open_output(const bstring& name, const char* mode, std::string& temp) {
  temp.clear();
  if (mode[0] == 'a' || name.empty()) return std::fopen(name.c_str(), mode);
  bool in_place = false;
  const int fd = open_part(name.c_str(), temp, in_place);
  if (in_place) return std::fopen(name.c_str(), mode);
  // Where no file can be made beside it the name itself gives the reason.
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, mode);
  if (!f) {
    const int error = errno;
    ::close(fd);
    discard_part(temp);
    temp.clear();
    errno = error;
  }
  return f;
}

bool replace_by_part(const std::string& temp) { return replaced_file::put_in_place(temp); }

void discard_part(const std::string& temp) { replaced_file::discard(temp); }

bool close_output(FILE* f, std::string& temp) {
  int error = std::ferror(f) ? (errno ? errno : EIO) : 0;
  if (std::fclose(f) != 0 && !error) error = errno ? errno : EIO;
  if (!error && !temp.empty() && !replace_by_part(temp)) error = errno;
  if (error && !temp.empty()) discard_part(temp);
  if (!error || replaced_file::left_note(temp).empty()) temp.clear();
  errno = error;
  return error == 0;
}

namespace {

// The folder may not be written or the disk is full: every output of the run meets it.
bool folder_fault(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT || error == EFBIG;
}

}  // namespace

void output_failed(plotrec& r, const char* message, int error, const char* pause, const std::string& temp) {
  const int saved = errno;
  const std::string text = format_text("%s\n%s", message, std::strerror(error)) + replaced_file::left_note(temp);
  errno = saved;
  pderec* p = r.owner;
  failed_output::say(p, text.c_str());
  // Where someone can answer, the run waits for the user: stop now or go on (and end
  // as failed). A batch or silent run ends at the pause.
  if (pause && p && !folder_fault(error)) pdedat::pause_quit(p, pause, 0);
}

int report_filename(plotrec& r) {
  SidePanel* panel = r.owner ? r.owner->sidepanel : nullptr;
  if (!panel) return 0;
  bstring dir, name, ext;
  split_path(r.exportname.c_str(), dir, name, ext, '/');
  name.append(ext);
  const int first = panel->report(0, "Writing:", "");
  panel->report(0, nullptr, name.c_str());
  return first;
}

void clear_report(plotrec& r, int line) {
  SidePanel* panel = r.owner ? r.owner->sidepanel : nullptr;
  if (panel && line > 0) panel->clear_from(line);
}

void quote_name(bstring& out, const bstring& name) {
  if (std::strpbrk(name.c_str(), "+-*()")) out.concat("\"", name.c_str(), "\"");
  else out.assign(name);
}

void put_real(FILE* f, double x) { fprint_real(f, x, kDigits, kWidth); }

void number_rows::put(double x) {
  put_real(file, x);
  if (++count % 5 == 0) std::fputc('\n', file);
}

void number_rows::end() {
  if (count % 5 != 0) std::fputc('\n', file);
  count = 0;
}

void print_header(plotrec& r, FILE* f, int components) {
  TRACE("exporter::print_header");
  if (r.noheader) return;
  const pderec* p = r.owner;
  std::fputs("{\n", f);
  std::fprintf(f, "%s\n", version_banner.c_str());
  if (p) std::fprintf(f, "%s\n", p->header.c_str());
  for (int i = 1; i <= r.captions.length(); ++i)
    std::fprintf(f, "%s%s\n", i == 1 ? "Title: " : "", r.captions[i].c_str());
  if (p) {
    if (p->mode > 0) std::fprintf(f, " Mode %d\n", p->mode);
    else if (p->STAGES > 1) std::fprintf(f, " Stage %d\n", p->stage);
    else if (p->timedep) std::fprintf(f, " Time %g\n", p->time);
  }
  if (r.format_given) print_prototype(r, f, r.format, r.format_loc, components);
  std::fputs("}\n", f);
}

print_file::print_file(plotrec& r, int kind, int counter, bool whole_run)
    : rec(r), exceptions(std::uncaught_exceptions()) {
  TRACE("exporter::print_file");
  file = open_output(r.exportname, name_print_file(r, kind, counter, whole_run), temp);
  if (!file) {
    report_open_failure(r);
    return;
  }
  if (temp.empty()) std::fseek(file, 0, SEEK_END);
  start = std::ftell(file);
  line = report_filename(r);
}

print_file::~print_file() {
  if (file && std::uncaught_exceptions() > exceptions) {
    if (temp.empty()) {
      // Appended: what this open added goes; the run fails whether or not it can.
      std::fflush(file);
      if (start >= 0 && ftruncate(fileno(file), start) != 0) errno = 0;
    }
    std::fclose(file);
    if (!temp.empty()) discard_part(temp);
  } else if (file && !close_output(file, temp)) {
    output_failed(rec, format_text("Can't write Export FILE %s", rec.exportname.c_str()).c_str(), errno, nullptr,
                  temp);
  }
  clear_report(rec, line);
}

}  // namespace exporter
