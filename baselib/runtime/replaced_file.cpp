// Following an output's links to the file it names, telling which files a rename may
// replace, and making a writer's own temporary beside it.
#include "baselib/runtime/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/unfinished_files.h"

namespace replaced_file {

std::string link_target(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = readlink(path.c_str(), to.data(), to.size());
    if (n <= 0 || static_cast<size_t>(n) >= to.size()) return path;
    to.resize(static_cast<size_t>(n));
    size_t cut = path.rfind('/');
    path = to[0] == '/' || cut == std::string::npos ? to : path.substr(0, cut + 1) + to;
  }
  return {};
}

bool by_rename(const std::string& target) {
  struct stat st;
  if (stat(target.c_str(), &st) != 0) return true;
  return !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode);
}

int make_temporary(const std::string& target, std::string& temp) {
  static std::atomic<unsigned> serial{0};
  for (int tries = 0; tries < 1000; ++tries) {
    temp = format_text("%s.%ld.%u%s", target.c_str(), static_cast<long>(getpid()), serial.fetch_add(1),
                       kTemporarySuffix);
    // Noted before it exists: an interrupt between the making and the noting would
    // leave it behind. The name is this process's own.
    unfinished_files::add(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    const int error = errno;
    unfinished_files::done(temp.c_str());
    errno = error;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  temp.clear();
  errno = error;
  return -1;
}

}  // namespace replaced_file
