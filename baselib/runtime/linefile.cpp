// linefile: reading a text file line by line and writing it back.
#include "baselib/runtime/linefile.h"

#include <unistd.h>

// Mode "r+" needs an existing file that can be read and written; it creates none. On failure the
// object is left closed and without lines.
bool linefile::open(const char* path) {
  close();
  file = path ? std::fopen(path, "r+") : nullptr;
  if (!file) return false;
  name.assign(path);
  index = 0;
  at_end = false;
  lines.release();
  return true;
}

// Lines already held are served first, so after rewind the file is read again only past the last
// of them. Numbers start at 1, which leaves 0 free for the end.
int linefile::next_line() {
  if (index < lines.length()) return ++index;
  if (at_end || !file) return 0;
  // Room for 255 characters and the terminator: a line of 300 plus its line end becomes entries of
  // 255 and 46.
  char area[256];
  if (!std::fgets(area, sizeof area, file)) {
    at_end = true;
    return 0;
  }
  index = lines.append(area);
  return index;
}

bool linefile::read_all(const char* path) {
  if (!open(path)) return false;
  while (next_line() != 0) {
  }
  // Back before the first line; the file stays open for write_back.
  index = 0;
  return true;
}

bool linefile::rewind() {
  index = 0;
  return file != nullptr;
}

void linefile::clear() {
  index = 0;
  at_end = false;
  lines.release();
}

bool linefile::write_lines() {
  for (int i = 1; i <= lines.length(); ++i)
    if (lines[i].len && std::fwrite(lines[i].buf, 1, lines[i].len, file) != lines[i].len) return false;
  return std::fflush(file) == 0;
}

bool linefile::write_back() {
  if (!file) return false;
  // Besides going to the start, this repositioning is what C requires between reading and writing
  // on one update stream.
  std::rewind(file);
  if (!write_lines()) return false;
  // Cut off what a longer old content left behind the new text.
  long end = std::ftell(file);
  // write_lines has flushed, so the position is the new length: 60 bytes written over 100 leave a
  // file of 60.
  return end >= 0 && ::ftruncate(fileno(file), end) == 0;
}

bool linefile::rewrite(const char* path) {
  if (!file) return false;
  file = std::freopen(path, "w", file);
  if (!file) return false;
  name.assign(path);
  bool written = write_lines();
  // Reopened for update even after a failed write, which the result still reports.
  file = std::freopen(path, "r+", file);
  return file != nullptr && written;
}

bool linefile::close() {
  bool ok = true;
  if (file) ok = std::fclose(file) == 0;
  file = nullptr;
  name.release();
  lines.release();
  index = 0;
  return ok;
}
