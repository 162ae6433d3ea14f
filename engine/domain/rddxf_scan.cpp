// DXF import: one whole conversion, with the script written beside the drawing only once it is complete.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/replaced_file.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/rddxf.h"

namespace {

// The script is written to a new file beside it and renamed over the old one
// when complete: a conversion that fails on the way leaves the old script as it was.
class script_file {
 public:
  explicit script_file(const bstring& path) : path_(replaced_file::link_target(path.c_str())) {
    if (path_.empty()) path_ = path.c_str();
    // A device or a pipe takes the text as it comes: a rename would leave a plain file there.
    if (!replaced_file::by_rename(path_)) {
      file_ = std::fopen(path_.c_str(), "w");
      if (!file_) Thrower::internal_error("Can't Open PDE Output File");
      return;
    }
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
      temp_ = format_text("%s.%d-%u.tmp", path_.c_str(), static_cast<int>(getpid()), serial++);
      int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        break;
      }
      file_ = ::fdopen(fd, "w");
      if (!file_) {
        ::close(fd);
        ::unlink(temp_.c_str());
        break;
      }
    }
    if (!file_) Thrower::internal_error("Can't Open PDE Output File");
  }
  ~script_file() {
    if (!file_) return;
    std::fclose(file_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  script_file(const script_file&) = delete;
  script_file& operator=(const script_file&) = delete;

  FILE* get() const { return file_; }

  // The script as it was before the conversion stays; the new text is dropped.
  void discard() {
    std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  void commit() {
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && (temp_.empty() || std::rename(temp_.c_str(), path_.c_str()) == 0)) return;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    Thrower::internal_error("Can't Write PDE Output File");
  }

 private:
  std::string path_, temp_;
  FILE* file_ = nullptr;
};

}  // namespace

namespace rddxf {

int16_t scan_dxf(dxf& d, const char* folder, const char* name, bool nodialog) {
  TRACE("rddxf::scan_dxf");
  if (!open_drawing(d, folder, name, nodialog)) return 1;
  // A script of the drawing's name may be the user's own: a drawing that could not be
  // read whole does not replace it.
  const bool had_script = ::access(d.script_path.c_str(), F_OK) == 0;
  try {
    script_file out(d.script_path);
    d.script = out.get();
    read_sections(d);
    assign_bcs(d);
    linkup(d);
    write_before(d);
    std::fprintf(d.script, "BOUNDARIES\n");
    write_layers(d);
    write_after(d);
    d.script = nullptr;
    if (d.error && had_script)
      out.discard();
    else
      out.commit();
  } catch (...) {
    d.script = nullptr;
    d.input.closeget();
    throw;
  }
  d.input.closeget();
  return static_cast<int16_t>(d.error);
}

}  // namespace rddxf
