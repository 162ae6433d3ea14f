// bfilio: opening, closing, buffered reading and writing, typed values and positions.
#include "baselib/runtime/bfilio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

namespace {

// Moves bytes between a file descriptor and one heap buffer, and builds lines, counted strings and
// typed values on top. Reading takes bytes from pos up to count and calls fill when they run out;
// writing copies to pos and calls write_all when the buffer is full. While reading, file_pos is
// the file offset just after the buffered block; while writing, it is the offset of the buffer's
// first byte. The state field decides which calls are legal, and failed system calls go through
// system_error, which releases the stream before it throws.
int text_length(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

[[noreturn]] void counted_overflow(int n, int limit) {
  raise_uncle(format_text("String Length Overflow (%d > %d characters)", n, limit).c_str());
}

}  // namespace

bfilio::~bfilio() { close_quietly(); }

// Serves the destructor and move, neither of which can pass a close failure on. In state 4
// closeput releases the stream and then raises, and the exception ends here.
void bfilio::close_quietly() noexcept {
  try {
    if (state == 1 || state == 3)
      closeget();
    else if (state == 2 || state == 4)
      closeput();
  } catch (...) {
    // Already written to the thread's log when it was raised.
  }
}

void bfilio::state_error() const { raise_uncle(format_text("Illegal file state (%d)", state).c_str()); }

// Rejects state 3 as well, so a reader that tolerates the end of the file has to test for it
// before calling this.
void bfilio::require_reading() const {
  if (state != 1) state_error();
}

void bfilio::require_disk() const {
  if (kind != 0) raise_uncle("Illegal file kind");
}

// Closes the descriptor of an open stream and frees its buffer; the name stays.
void bfilio::release_stream() {
  // A closed stream has fd 0, which is a valid descriptor belonging to someone else, so state
  // decides whether there is anything to close.
  if (state != 0 && kind == 0) ::close(fd);
  // Has to come before reset, which clears the buffer pointer and the size that free_buffer gives
  // back to the accounting.
  if (buffer) free_buffer();
  reset();
}

// A stream whose system call failed is closed before the failure is raised,
// so that nothing is left to fail (and be reported) a second time.
void bfilio::system_error(const char* operation) {
  // Saved first because closing and freeing may change errno. EIO stands in when the call left no
  // error code, as after a write that made no progress.
  int e = errno ? errno : EIO;
  release_stream();
  // Set after release_stream, whose reset puts status back to 0.
  status = e;
  std::string message = format_text("%s: %s", operation, name.c_str());
  // Formatting the message may have changed errno, and the exception's text ends with the system's
  // description of the error.
  errno = e;
  throw rt_exception(message.c_str(), 2);
}

// Forgets the descriptor and buffer without closing or freeing them, so it suits only a stream
// whose resources are already released or handed on.
void bfilio::reset() {
  state = 0;
  kind = 0;
  byte_swap = false;
  status = 0;
  fd = 0;
  buffer = nullptr;
  buffer_size = 0;
  count = 0;
  pos = 0;
  file_pos = 0;
  file_size = 0;
}

void bfilio::reset_all() {
  reset();
  name.resize(0);
}

bool bfilio::begin_open(const char* path) {
  if (state != 0) state_error();
  if (buffer) raise_uncle("Duplicate buffer allocation");
  // The name is stored before the open is tried, so that a failure message can quote it. A null or
  // empty path leaves it empty and returns false.
  name.assign(path ? path : "");
  return path && *path;
}

// Expects the new descriptor in fd while state is still 0: if memory runs out, nothing else would
// close it, so that is done here. A size of zero or less ends in bad_alloc too.
void bfilio::allocate(int size) {
  buffer = size > 0 ? static_cast<unsigned char*>(std::calloc(static_cast<size_t>(size), 1)) : nullptr;
  if (!buffer) {
    ::close(fd);
    fd = 0;
    // Short of memory, not a fault of the program: said as such by whoever runs out.
    throw std::bad_alloc();
  }
  buffer_size = size;
  account_bytes(size);
}

void bfilio::free_buffer() {
  std::free(buffer);
  account_bytes(-static_cast<int64_t>(buffer_size));
  buffer = nullptr;
}

// A file that cannot be opened gives false, but a failing first read raises: on Linux a directory
// opens and then fails in fill.
bool bfilio::openget(int size, const char* path) {
  TRACE("bfilio::openget");
  if (!begin_open(path)) return false;
  int d = ::open(path, O_RDONLY | O_CLOEXEC);
  if (d < 0) return false;
  struct stat st;
  if (::fstat(d, &st) != 0) {
    ::close(d);
    return false;
  }
  fd = d;
  allocate(size);
  file_size = st.st_size;
  // Set before fill, because system_error closes the descriptor only when state is not 0. An empty
  // file also stays in state 1 until the first read finds nothing.
  state = 1;
  kind = 0;
  byte_swap = false;
  status = 0;
  file_pos = 0;
  fill("Open");
  return true;
}

bool bfilio::openput(int size, const char* path, bool anew) {
  TRACE("bfilio::openput");
  if (!begin_open(path)) {
    // Unlike openget, a missing path raises; no system call has set errno, so a code is supplied.
    errno = ENOENT;
    system_error("Create");
  }
  // A link or device stays what it is and is written through, as without `anew`.
  struct stat st;
  // lstat looks at the link itself, so a symbolic link does not count as a regular file. If unlink
  // fails, the open below truncates the existing file instead.
  if (anew && ::lstat(path, &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path);
  int d = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (d < 0) system_error("Create");
  fd = d;
  allocate(size);
  state = 2;
  kind = 0;
  byte_swap = false;
  status = 0;
  // While writing, count is the buffer's capacity, not the number of bytes held; pos tells that.
  count = buffer_size;
  pos = 0;
  file_pos = 0;
  file_size = 0;
  return true;
}

void bfilio::closeget() {
  TRACE("bfilio::closeget");
  if (state == 0) return;
  if (state != 1 && state != 3) state_error();
  release_stream();
}

void bfilio::closeput() {
  TRACE("bfilio::closeput");
  if (state == 0) return;
  if (state == 4) {  // a stopped stream is released, then the misuse is raised
    release_stream();
    raise_uncle("Illegal file state (4)");
  }
  if (state != 2) state_error();
  bool ok = write_all(buffer, pos);
  // Kept because close may overwrite errno. A close failure is reported only if the write
  // succeeded, so the first error is the one raised.
  int e = errno;
  if (kind == 0 && ::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  // With state 0, release_stream frees the buffer but does not close the descriptor number again,
  // which another open may have been given meanwhile.
  state = 0;  // the descriptor is gone either way
  if (!ok) {
    errno = e;
    system_error("Close");
  }
  release_stream();
}

// Writes n bytes from data; false when a write fails or makes no progress.
bool bfilio::write_all(const unsigned char* data, int n) {
  // Cleared so that putbytes can tell a failing write from one that returned 0 without an error.
  errno = 0;
  if (kind != 0) return n == 0;
  int done = 0;
  while (done < n) {
    // A write may take fewer bytes than asked, so the loop goes on from done; an interrupted call
    // is simply repeated.
    ssize_t w = ::write(fd, data + done, static_cast<size_t>(n - done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<int>(w);
  }
  return true;
}

void bfilio::flush() {
  if (state == 0) return;
  if (state != 2) state_error();
  status = 0;
  if (!write_all(buffer, pos)) system_error("Write");
  // Moving pos into file_pos leaves tell() unchanged: 4096 + 100 becomes 4196 + 0.
  file_pos += pos;
  pos = 0;
  file_size = descriptor_size();
}

int64_t bfilio::descriptor_size() {
  struct stat st;
  if (kind != 0 || ::fstat(fd, &st) != 0) return file_pos;
  return st.st_size;
}

void bfilio::move(bfilio& other) {
  // Without this test a stream moved onto itself would be closed first.
  if (&other == this) return;
  close_quietly();
  state = other.state;
  kind = other.kind;
  byte_swap = other.byte_swap;
  status = other.status;
  fd = other.fd;
  buffer = other.buffer;
  buffer_size = other.buffer_size;
  count = other.count;
  pos = other.pos;
  file_pos = other.file_pos;
  file_size = other.file_size;
  name.move(other.name);
  // Only one stream may own the descriptor and buffer, so the source forgets them without closing.
  other.reset();
}

// Reads the next block; 0 at the end of the file. A failure names the operation.
int bfilio::fill(const char* operation) {
  // Emptied before the read, so that a failure or the end of the file leaves no stale bytes to
  // hand out.
  pos = 0;
  count = 0;
  if (kind != 0) return 0;
  ssize_t n;
  do n = ::read(fd, buffer, static_cast<size_t>(buffer_size));
  while (n < 0 && errno == EINTR);
  if (n < 0) system_error(operation);
  count = static_cast<int32_t>(n);
  file_pos += n;
  return count;
}

// The call that meets the end returns 0 and later calls return 26. Both may also be bytes of the
// file, so at_end() has to tell them apart.
int bfilio::getc() {
  if (state == 3) return 26;
  require_reading();
  status = 0;
  if (pos >= count && fill() == 0) {
    state = 3;
    return 0;
  }
  return buffer[pos++];
}

// Short reads are padded with zero bytes and the return value counts only the real ones. State 3
// is set when a fill finds nothing, so reading exactly up to the last byte leaves the stream in
// state 1.
int bfilio::getbytes(void* dst, int n) {
  unsigned char* out = static_cast<unsigned char*>(dst);
  if (n <= 0) return 0;
  if (state == 3) {
    std::memset(out, 0, static_cast<size_t>(n));
    return 0;
  }
  require_reading();
  status = 0;
  int got = 0;
  while (got < n && status == 0) {
    if (pos >= count && fill() == 0) {
      state = 3;
      break;
    }
    int k = count - pos < n - got ? count - pos : n - got;
    std::memcpy(out + got, buffer + pos, static_cast<size_t>(k));
    pos += k;
    got += k;
  }
  if (got < n) std::memset(out + got, 0, static_cast<size_t>(n - got));
  return got;
}

// Hands the runs of one line to sink(bytes, n) and consumes its line end.
template <class Sink>
void bfilio::scan_line(Sink sink) {
  for (;;) {
    // The file may end without a line end; what the sink has received so far then forms the last
    // line.
    if (pos >= count && fill() == 0) {
      state = 3;
      return;
    }
    int j = pos;
    while (j < count) {
      unsigned char c = buffer[j];
      if (c == '\n' || c == '\r' || c == 0 || c == 26) break;
      ++j;
    }
    if (j > pos) sink(buffer + pos, j - pos);
    pos = j;
    // No line end in this block: the run has been handed over, and the line continues in the next
    // one, so the sink may be called several times per line.
    if (j == count) continue;
    unsigned char end = buffer[pos++];
    // The byte 26 ends the stream even when more bytes follow it.
    if (end == 26) state = 3;
    if (end != '\r') return;
    // A LF after a CR belongs to it. The end of the file is not taken here,
    // so that CR files end exactly like LF and CR LF files.
    if (pos >= count && fill() == 0) return;
    if (buffer[pos] == '\n') ++pos;
    return;
  }
}

// A last line without a line end comes back with at_end() already true, so a caller has to look at
// the text as well before stopping.
void bfilio::getline(bstring& text) {
  text.resize(0);
  if (state == 3) return;
  require_reading();
  status = 0;
  scan_line([&](const unsigned char* p, int n) {
    int old = text.len;
    // Tested ahead of resize so that the error names the file.
    if (old + n > bstring::kMaxText) {
      throw rt_exception(
          format_text("Line longer than %d characters in %s", bstring::kMaxText, name.c_str()).c_str(), 1);
    }
    text.resize(old + n);
    std::memcpy(text.buf + old, p, static_cast<size_t>(n));
  });
}

int bfilio::getline(char* area, int n) {
  if (state == 3) return 0;
  require_reading();
  status = 0;
  int stored = 0;
  scan_line([&](const unsigned char* p, int k) {
    int room = n - stored;
    if (k > room) k = room;
    // Once the area is full the remaining runs are dropped here, while scan_line still consumes
    // them.
    if (k <= 0) return;
    std::memcpy(area + stored, p, static_cast<size_t>(k));
    stored += k;
  });
  return stored;
}

void bfilio::reverse(void* bytes, int n) {
  unsigned char* b = static_cast<unsigned char*>(bytes);
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    unsigned char t = b[i];
    b[i] = b[j];
    b[j] = t;
  }
}

void bfilio::get_typed(void* value, int n) {
  // Padding happens before the swap. On a little-endian machine with order 1, the bytes 00 00 01
  // 00 become 00 01 00 00, which is 256.
  getbytes(value, n);
  if (byte_swap) reverse(value, n);
}

void bfilio::put_typed(const void* value, int n) {
  // Holds the widest value written, a double. Swapping this copy leaves the caller's value alone.
  unsigned char bytes[8];
  std::memcpy(bytes, value, static_cast<size_t>(n));
  if (byte_swap) reverse(bytes, n);
  putbytes(bytes, n);
}

template <class T>
T bfilio::get_value() {
  T x = 0;
  get_typed(&x, sizeof x);
  return x;
}

double bfilio::getdouble() { return get_value<double>(); }
float bfilio::getfloat() { return get_value<float>(); }
int32_t bfilio::getint() { return get_value<int32_t>(); }
int16_t bfilio::getshort() { return get_value<int16_t>(); }
uint16_t bfilio::getushort() { return get_value<uint16_t>(); }

void bfilio::getstring(bstring& text) {
  int n = getushort();
  if (n > bstring::kMaxText) counted_overflow(n, bstring::kMaxText);
  text.resize(n);
  // A file that ends early shortens the text: a prefix of 10 with 4 bytes left gives length 4.
  text.resize(getbytes(text.buf, n));
}

int bfilio::getstring(char* area, int n) {
  int length = getushort();
  int k = n < length ? n : length;
  if (k < 0) k = 0;
  getbytes(area, k);
  unsigned char skip[256];
  // With n = 4 and a length of 10, four bytes are stored, six skipped and 10 returned. The state
  // test ends the skipping early when the file is cut short.
  for (int rest = length - k; rest > 0 && state == 1;) {
    int step = rest < 256 ? rest : 256;
    getbytes(skip, step);
    rest -= step;
  }
  return length;
}

int bfilio::putbytes(const void* src, int n) {
  if (state != 2) state_error();
  status = 0;
  const unsigned char* in = static_cast<const unsigned char*>(src);
  int taken = 0;
  while (taken < n && status == 0) {
    // With a buffer of 4096 and pos 4090, ten bytes go in as six, which fill and write the block,
    // and then four at its start.
    int k = count - pos < n - taken ? count - pos : n - taken;
    std::memcpy(buffer + pos, in + taken, static_cast<size_t>(k));
    pos += k;
    taken += k;
    if (pos < count) break;
    if (!write_all(buffer, count)) {
      if (errno != 0) system_error("Write");
      // No error code means no exception here; state 4 makes the next put raise instead.
      state = 4;
      break;
    }
    file_pos += count;
    pos = 0;
  }
  return taken;
}

int bfilio::putbyte(int c) {
  unsigned char b = static_cast<unsigned char>(c);
  return putbytes(&b, 1);
}

void bfilio::putline(const bstring& text) {
  putbytes(text.c_str(), text.len);
  putbyte('\n');
}

void bfilio::putline(const char* text) {
  int n = text_length(text);
  if (n > kMaxCounted) counted_overflow(n, kMaxCounted);
  putbytes(text, n);
  putbyte('\n');
}

void bfilio::put_counted(const char* text, int n) {
  // Checked before the cast, which would turn 65536 into a prefix of 0.
  if (n > kMaxCounted) counted_overflow(n, kMaxCounted);
  putushort(static_cast<uint16_t>(n));
  putbytes(text, n);
}

void bfilio::putstring(const bstring& text) { put_counted(text.c_str(), text.len); }
void bfilio::putstring(const char* text) { put_counted(text ? text : "", text_length(text)); }
void bfilio::putdouble(double x) { put_typed(&x, 8); }
void bfilio::putfloat(float x) { put_typed(&x, 4); }
void bfilio::putint(int32_t x) { put_typed(&x, 4); }
void bfilio::putshort(int16_t x) { put_typed(&x, 2); }
void bfilio::putushort(uint16_t x) { put_typed(&x, 2); }

void bfilio::seek(int64_t offset) {
  require_disk();
  status = 0;
  if (state == 2) {
    // Buffered bytes belong at the old position, so they go out before the descriptor moves.
    if (!write_all(buffer, pos)) system_error("Seek");
  } else if (state == 3) {
    // After the end, only a target before the furthest offset read returns the stream to reading.
    if (offset < file_pos) state = 1;
  } else if (state != 1) {
    state_error();
  }
  pos = 0;
  // Zero makes the next read fill the buffer at the new place; for writing, count has to stay the
  // capacity.
  count = state == 2 ? buffer_size : 0;
  file_pos = offset;
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) system_error("Seek");
  if (status != 0) state = 4;
}

int64_t bfilio::tell() {
  status = -1;
  require_disk();
  // Reading counts back from the end of the block: file_pos 4096, count 4096 and pos 100 give 100.
  // Writing adds the bytes still waiting.
  int64_t at = 0;
  if (state == 1 || state == 3)
    at = file_pos - (count - pos);
  else if (state == 2)
    at = file_pos + pos;
  else
    state_error();
  status = 0;
  return at;
}

int64_t bfilio::size() {
  status = -1;
  require_disk();
  require_reading();
  struct stat st;
  // Asks the system again rather than using file_size, so growth since the open is seen.
  if (::fstat(fd, &st) != 0) system_error("Read");
  return st.st_size;
}

// Gives back the unread rest of the buffer; the descriptor follows, so that
// the next read continues at tell().
int64_t bfilio::unread() {
  status = -1;
  require_disk();
  require_reading();
  status = 0;
  // With 4096 bytes read and pos 100, rest is 3996: file_pos and the descriptor go back to 100 and
  // -3996 is returned.
  int64_t rest = count - pos;
  file_pos -= rest;
  count = pos;
  if (rest && ::lseek(fd, static_cast<off_t>(file_pos), SEEK_SET) < 0) system_error("Seek");
  return -rest;
}

void bfilio::patch(int64_t offset, const void* data, int n) {
  status = -1;
  require_disk();
  if (state != 2) state_error();
  if (n < 0 || n > 65535) raise_uncle(format_text("Illegal patch length (%d)", n).c_str());
  // The buffer's first byte belongs at file_pos. With file_pos 4096 and 50 bytes waiting, a patch
  // of 10 at 4090 reaches 4100, so the buffer goes out first; one ending at 4096 leaves it alone.
  if (offset + n > file_pos && pos > 0) {
    if (!write_all(buffer, pos)) system_error("Write");
    file_pos += pos;
    pos = 0;
  }
  const unsigned char* in = static_cast<const unsigned char*>(data);
  for (int done = 0; done < n;) {
    ssize_t w = ::pwrite(fd, in + done, static_cast<size_t>(n - done), static_cast<off_t>(offset + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) system_error("Write");
    done += static_cast<int>(w);
  }
  status = 0;
}
