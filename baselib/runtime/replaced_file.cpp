// Following an output's links to the file it names, telling which files a rename may
// replace, and making a writer's own temporary beside it.
#include "baselib/runtime/replaced_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/unfinished_files.h"

namespace replaced_file {

// Each pass resolves one link, and a name that is not a link, or that does not exist yet, ends the
// walk and is returned. So an output still to be made keeps its own name.
std::string link_target(std::string path) {
  // The bound is what ends a loop of links: once 40 have been followed, the walk gives up and
  // returns the empty string.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // st_size is the length of the link's text, but some file systems, such as /proc, report 0,
    // hence the 4096. The extra byte lets the check below tell a whole text from a cut one, since
    // readlink cuts silently and adds no terminator.
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = readlink(path.c_str(), to.data(), to.size());
    if (n <= 0 || static_cast<size_t>(n) >= to.size()) return path;
    to.resize(static_cast<size_t>(n));
    size_t cut = path.rfind('/');
    // A relative link counts from the link's own folder: "out/log" pointing to "../a.txt" becomes
    // "out/../a.txt".
    path = to[0] == '/' || cut == std::string::npos ? to : path.substr(0, cut + 1) + to;
  }
  return {};
}

bool by_rename(const std::string& target) {
  struct stat st;
  // Nothing at the target, or nothing that can be looked at, leaves nothing to protect from the
  // rename.
  if (stat(target.c_str(), &st) != 0) return true;
  return !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode);
}

int make_temporary(const std::string& target, std::string& temp) {
  static std::atomic<unsigned> serial{0};
  for (int tries = 0; tries < 1000; ++tries) {
    // The process number keeps programs apart and the serial keeps threads and calls within one
    // apart: "run.log" in process 812 with serial 3 becomes "run.log.812.3.part".
    temp = format_text("%s.%ld.%u%s", target.c_str(), static_cast<long>(getpid()), serial.fetch_add(1),
                       kTemporarySuffix);
    // Noted before it exists: an interrupt between the making and the noting would
    // leave it behind. The name is this process's own.
    unfinished_files::add(temp.c_str());
    // O_EXCL refuses a name that already exists, so a file left by an earlier process with the
    // same number is not overwritten.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // Saved across done(), whose own calls may change errno, because the test below and the caller
    // both need the reason open gave.
    const int error = errno;
    unfinished_files::done(temp.c_str());
    errno = error;
    // Only a taken name is worth another serial; a missing folder or a refused permission would
    // fail the same way again.
    if (errno != EEXIST) break;
  }
  const int error = errno;
  temp.clear();
  errno = error;
  return -1;
}

namespace {

// The digits of `s` from `from` up to `to`, as a number; -1 when any is not a digit.
long number_in(const std::string& s, size_t from, size_t to) {
  // Eighteen digits fit a 64-bit long, so the sum below can't overflow. An empty range is no
  // number either.
  if (from >= to || to - from > 18) return -1;
  long n = 0;
  for (size_t i = from; i < to; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    n = n * 10 + (s[i] - '0');
  }
  return n;
}

}  // namespace

// Read from the end, so dots in the target survive: in "a.b.812.3.part" the last dot before the
// suffix starts the serial 3, the one before it the process 812, and "a.b" is left. A dot at
// position 0 would leave no target, and is refused.
std::string target_of(const std::string& temp, long* writer) {
  const size_t suffix = std::strlen(kTemporarySuffix);
  if (temp.size() <= suffix || temp.compare(temp.size() - suffix, suffix, kTemporarySuffix) != 0) return {};
  const size_t end = temp.size() - suffix;
  const size_t serial = temp.rfind('.', end - 1);
  if (serial == std::string::npos || serial == 0) return {};
  const size_t process = temp.rfind('.', serial - 1);
  if (process == std::string::npos || process == 0) return {};
  const long pid = number_in(temp, process + 1, serial);
  if (pid <= 0 || number_in(temp, serial + 1, end) < 0) return {};
  if (writer) *writer = pid;
  return temp.substr(0, process);
}

// The target is worked out from the temporary's name alone, so the name must be passed as
// make_temporary gave it. When the rename fails, the temporary stays on disk and stays noted, and
// the caller can still discard it.
bool put_in_place(const std::string& temp) {
  const std::string target = target_of(temp);
  if (target.empty()) {
    errno = EINVAL;
    return false;
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) return false;
  unfinished_files::done(temp.c_str());
  return true;
}

void discard(const std::string& temp) {
  std::remove(temp.c_str());
  unfinished_files::done(temp.c_str());
}

std::string left_note(const std::string& temp) {
  struct stat st;
  if (temp.empty() || ::lstat(temp.c_str(), &st) != 0) return std::string();
  return "\nWhat was written is left in " + temp;
}

bool writer_alive(long writer) {
  // kill takes 0 and negative numbers as process groups, so they are turned away first. Signal 0
  // delivers nothing and only asks whether the process exists; a number since given to another
  // process therefore also counts as running.
  if (writer <= 0) return false;
  // Another user's process answers EPERM: it runs.
  return ::kill(static_cast<pid_t>(writer), 0) == 0 || errno == EPERM;
}

namespace {

// Calls `each` (full name, target's file name, writer) for every temporary in `folder`.
template <class Each>
void each_temporary(const std::string& folder, Each&& each) {
  // A folder that can't be opened counts as one with no temporaries.
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return;
  const std::string lead = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    long writer = 0;
    const std::string target = target_of(entry, &writer);
    if (!target.empty()) each(lead + entry, target, writer);
  }
  ::closedir(d);
}

}  // namespace

std::string live_temporary(const std::string& target) {
  const size_t cut = target.rfind('/');
  const std::string folder = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
  std::string newest;
  struct timespec newest_time {};
  each_temporary(folder, [&](const std::string& path, const std::string& of, long writer) {
    struct stat st;
    // A writer may rename its temporary away between the listing and this stat; the failed stat
    // then just skips it.
    if (of != name || !writer_alive(writer) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // Nanoseconds decide within the same second; on equal times the one found first stays.
    const bool later = newest.empty() || st.st_mtim.tv_sec > newest_time.tv_sec ||
                       (st.st_mtim.tv_sec == newest_time.tv_sec && st.st_mtim.tv_nsec > newest_time.tv_nsec);
    if (!later) return;
    newest = path;
    newest_time = st.st_mtim;
  });
  return newest;
}

// An empty prefix matches every target. Files whose removal fails are left out of the count.
int remove_stale(const std::string& folder, const std::string& prefix) {
  int removed = 0;
  each_temporary(folder, [&](const std::string& path, const std::string& of, long writer) {
    struct stat st;
    if (of.compare(0, prefix.size(), prefix) != 0 || writer_alive(writer)) return;
    // Only plain files: a folder or a link named so is not a writer's.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (::unlink(path.c_str()) == 0) ++removed;
  });
  return removed;
}

}  // namespace replaced_file
