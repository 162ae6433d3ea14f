// The solver thread's plot file: written under a temporary beside its name while the
// run goes on, and put in its place when the run ends, so that a run killed or cut short
// by a full disk leaves the last run's file whole.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/replaced_file.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/exporter.h"
#include "engine/solve/pdethread.h"

void PDEThread::open_plot_file() {
  TRACE("PDEThread::open_plot_file");
  // The last run's temporary goes first: it stopped before its first plot.
  discard_plot_file();
  if (plot_.state != 0) plot_.closeput();
  plot_whole_ = -1;
  plot_groups_ = false;
  plot_left_.clear();
  bool in_place = false;
  struct stat st;
  // A folder in the name's place is refused by the open, with its reason, as the run starts.
  const bool folder_there = ::stat(plot_name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // A plot file begins with the product's name and a blank after its 16-bit length.
  if (holds_other_data(plot_name.c_str(), std::string(product_name.c_str()) + " ", 2))
    throw rt_exception(format_text("Can't Open Plot File %s\nThe file holds no plots of a run: it was left as it "
                                   "was. Rename it or the script", plot_name.c_str()).c_str(), "", 1);
  if (!folder_there) plot_part_ = exporter::part_name(plot_name.c_str(), in_place);
  if (plot_part_.empty()) {
    // Written in place (a device, a link to one), or no file can be made beside it: the
    // name itself is opened, and its failure says why.
    plot_.openput(32768, plot_name.c_str(), true);
    return;
  }
  try {
    plot_.openput(32768, plot_part_.c_str());
  } catch (...) {
    discard_plot_file();
    throw;
  }
  // What the run says of its plot file names the file the user knows.
  plot_.name.assign(plot_name);
}

void PDEThread::plot_file_whole() {
  if (plot_.state != 2) return;
  // Past the header, each mark ends a group.
  plot_groups_ = plot_whole_ >= 0;
  plot_whole_ = plot_.tell();
}

bool PDEThread::place_plot_file(bool done) {
  if (plot_part_.empty()) return true;
  if (!done && !plot_groups_) {
    discard_plot_file();
    return true;
  }
  // A group stopped part way (a failed plot) would end the file before its end mark.
  struct stat st;
  if (plot_whole_ >= 0 && ::stat(plot_part_.c_str(), &st) == 0 && st.st_size > plot_whole_ &&
      ::truncate(plot_part_.c_str(), static_cast<off_t>(plot_whole_)) != 0)
    return false;
  if (!exporter::replace_by_part(plot_part_)) return false;
  plot_part_.clear();
  return true;
}

void PDEThread::drop_unplaced_plot_file() {
  if (!discard_plot_file()) return;
  try {
    plot_.closeput();
  } catch (const rt_exception&) {
    // The file is gone: what could not be written of it no longer matters.
  }
}

bool PDEThread::discard_plot_file() {
  if (plot_part_.empty()) return false;
  exporter::discard_part(plot_part_);
  // A folder made read-only keeps it: what the run plotted is there still.
  plot_left_ = replaced_file::left_note(plot_part_).empty() ? std::string() : plot_part_;
  plot_part_.clear();
  return true;
}
