// An advisory lock on a file that one run holds against every other run, in this
// program or another: a run owns the outputs named after its script while it holds
// the lock on its log.
#pragma once
#include <string>

class file_lock {
 public:
  enum result { taken, held_elsewhere, unlockable };

  file_lock() = default;
  ~file_lock() { release(); }
  file_lock(const file_lock&) = delete;
  file_lock& operator=(const file_lock&) = delete;

  // Takes the lock on the file at `path`, which is made (empty) when there is none:
  // taken, held by another holder (another run, in any process), or unlockable (no
  // file can be made there, or the file system keeps no locks). Nothing in the file
  // is changed.
  result take(const std::string& path);
  // Lets the lock go; a file that take made and nothing was written to goes too.
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;
  bool made_ = false;
};
