// The advisory lock of a run on a file: flock on a descriptor of its own, which no
// other descriptor of the file (in this process or another) shares.
#include "baselib/runtime/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

file_lock::result file_lock::take(const std::string& path) {
  release();
  // A few rounds: between the open and the lock the name may pass to another file.
  for (int round = 0; round < 8; ++round) {
    bool made = false;
    // Read only and without waiting: a pipe or a device of that name is not waited on,
    // and a file the run may not read still locks.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      made = fd >= 0;
    }
    if (fd < 0) return unlockable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      return error == EWOULDBLOCK ? held_elsewhere : unlockable;
    }
    // The lock is on the file the name names now, not on one it named when opened (a
    // run that ended removed the file it had made).
    struct stat locked, named;
    if (::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino) {
      fd_ = fd;
      path_ = path;
      made_ = made;
      return taken;
    }
    ::close(fd);
  }
  return unlockable;
}

void file_lock::release() {
  if (fd_ < 0) return;
  // Removed while still held: no other run can have locked or written it meanwhile.
  struct stat st;
  if (made_ && ::fstat(fd_, &st) == 0 && st.st_size == 0) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
  made_ = false;
}
