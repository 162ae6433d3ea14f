// The text writers of plots and exports: file names and the opening of print and
// table files, their header block, FORMAT lines and their column header, and the
// TABLE export.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "baselib/numerics/dpoint.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/textlocator.h"

class CDFdataset;
class dvector;
class pderec;
class dvector2;
class dpointvector;
class plotbase;
class plotrec;
struct dbox;
struct dbox3;

namespace exporter {

// Plain numbers: 12 significant digits right-aligned in 15 characters.
constexpr int kDigits = 12;
constexpr int kWidth = 15;
// File kinds of get_print_file.
enum file_kind { kPrintFile = 1, kTableFile = 2 };

// Builds the record's exportname: the script's folder and base name (or FILE's),
// the item's two-digit number on the extension (mode 1) or after "_" (other modes),
// then unless no_number "_" and the mode, stage or given output number.
void print_file_name(plotrec& r, const char* extension, bool no_number, int mode, int number);
// The files the record's item writes (its print or export file and its pictures), named
// as print_file_name names them but without a stage, mode or time number.
std::vector<std::string> output_files(const plotrec& r);
// Opens the print (".pNN") or table (".tblNN") file of the record for output
// `counter`: appended for a merged non-history record after its first output, else
// written anew. A file that cannot be opened is reported and gives null. A file
// that holds every mode of an eigenvalue run takes no mode number (whole_run).
FILE* get_print_file(plotrec& r, int kind, int counter, bool whole_run = false);

// The temporary a file written anew goes under, made empty for this writer alone:
// beside the file its name stands for (a link's target, so that the link stays), with
// the writer's mark and ".part" added. Empty, with `in_place` set, where the file is
// written in place: a device, a pipe or a socket, which a rename would replace by a
// plain file (and links that run in a loop, which the open then refuses); empty with
// errno where no file can be made beside it.
std::string part_name(const char* name, bool& in_place);
// Puts a temporary of part_name in the place of the file it stands for.
bool replace_by_part(const std::string& temp);
// Removes a temporary of part_name that is not to take its file's place.
void discard_part(const std::string& temp);
// Opens the export name to write. A file written anew ("w") is written under its
// part_name (`temp`) and takes its place only when closed whole, so that a failed
// write never leaves a cut file that looks complete; appending ("a"), and a file
// written in place, write the name itself and `temp` stays empty.
FILE* open_output(const bstring& name, const char* mode, std::string& temp);
// Closes what open_output opened: true when every byte reached the file. A failure
// keeps errno and removes the temporary; `temp` keeps the name of one that could not
// be removed (its folder made read-only), else it is emptied.
bool close_output(FILE* f, std::string& temp);
// An output of the record's run that could not be written: the message and the
// reason (errno's text) go to the console, the trace log and the problem log, and
// the run is not reported done. Given a `pause` text, the run then pauses on it (a
// batch or silent run ends there) unless the folder or the disk is at fault (it may
// not be written, or is full), which the run's other outputs meet as well: they are
// each said and counted as a failed write is; without, nothing throws (writers'
// destructors call it so). A temporary left behind (`temp`) is named.
void output_failed(plotrec& r, const char* message, int error, const char* pause = nullptr,
                   const std::string& temp = std::string());
// Shows "Writing:" and the file name on the status panel; the first line's number
// (0 without a panel), which clear_report takes to remove the lines again.
int report_filename(plotrec& r);
void clear_report(plotrec& r, int line);
// The name, quoted when it holds one of + - * ( ).
void quote_name(bstring& out, const bstring& name);
// The header block in braces (unless NOHEADER): identity, problem header, title,
// mode, stage or time, and the column line of a FORMAT template.
void print_header(plotrec& r, FILE* f, int components);
// The column header line of a FORMAT template.
void print_prototype(plotrec& r, FILE* f, const bstring& format, const textlocator& where, int components);
// One FORMAT line for a point with its values (1-based).
void print_point(plotrec& r, FILE* f, const dpoint& plot, const dpoint3& space, double distance, double time,
                 const dvector& values, const bstring& format, const textlocator& where, bool exterior);
// Writes one plain number.
void put_real(FILE* f, double x);
// The TABLE export of the record (kind kTableFile) on its grid of points.
void table_export(plotrec& r, int kind);
// The box a grid export samples: the geometry's ZOOM box once evaluated, else the
// domain's bounds, or on a moving mesh the bounds of its nodes where they are now.
dbox3 sample_box(pderec* p, const plotbase* g);
// The TRANSFER file of the record; a record without plot geometry (the restart dump)
// gets a name without stage, mode or output number.
void transfer_export(plotrec& r);
// The VTK file of the record on the computational mesh's own cells.
void vtk_export(plotrec& r);
// The TecPlot (or AcuMesh) file and the linear VTK file of the record, over the mesh's
// cells split into straight ones.
void tecp_export(plotrec& r);
void vtklin_export(plotrec& r);
// The netCDF export of the record: the dataset is made at its first export and gains a
// record at each export of a time-dependent, staged or eigenvalue run.
void cdf_export(plotrec& r);
// Closes the netCDF datasets of the problem's export records.
void close_exports(pderec* p);
// Drops the dataset of a record that goes before close_exports took it (its run
// failed on the way): what was written is not the export, and its temporary goes.
void discard_export(plotrec& r);
// The same for a dataset held outside its record (kept for a stage that never came).
void discard_dataset(CDFdataset* cdf);
// A plot record that goes lets go of its dataset through discard_export.
void install_export_release();
// The print file of a contour (one component row) or vector plot (rows first and
// second) on a grid over the box; the second form takes the vectors as pairs.
void print_2dplot(plotrec& r, int kind, const dbox& box, const dvector2& values, int first, int second);
void print_2dplot(plotrec& r, int kind, const dbox& box, const dpointvector& vectors);
// The print file of an elevation: the values of every item along the path.
void print_lineout(plotrec& r, const dvector2& values, const dvector& integrals);

// Plain numbers five to a line: a line break after every fifth and after the last.
class number_rows {
 public:
  explicit number_rows(FILE* f) : file(f) {}
  void put(double x);
  // Ends the last line unless a fifth just ended it.
  void end();

 private:
  FILE* file;
  int count = 0;
};

// An open print or table file: closed, and its status lines cleared, on every way out.
// Left by an exception (an evaluation that failed, a stop) it was cut short: a file
// written anew is dropped, so that the name keeps what it held before, and an appended
// one goes back to its length at the open.
class print_file {
 public:
  print_file(plotrec& r, int kind, int counter, bool whole_run = false);
  ~print_file();
  print_file(const print_file&) = delete;
  print_file& operator=(const print_file&) = delete;

  FILE* get() const { return file; }
  explicit operator bool() const { return file != nullptr; }

 private:
  plotrec& rec;
  FILE* file = nullptr;
  std::string temp;
  int line = 0;
  int exceptions = 0;
  long start = 0;
};

}  // namespace exporter
