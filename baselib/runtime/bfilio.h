// Buffered file stream: typed values in either byte order, counted strings, 64-bit positions.
#pragma once
#include <bit>
#include <cstdint>

#include "baselib/runtime/bstring.h"

// A stream reads or writes, never both. States: 0 closed, 1 reading, 2 writing,
// 3 end of file reached while reading, 4 stopped (a write made no progress).
// Failing system calls raise kind-2 exceptions "<operation>: <name>" followed
// by the system's error text.
class bfilio {
 public:
  // Byte-order codes: 0 least significant byte first, 1 most significant first.
  static constexpr int kMachineOrder = std::endian::native == std::endian::big ? 1 : 0;
  // Longest text a 16-bit length prefix can announce.
  static constexpr int kMaxCounted = 65535;

  bfilio() = default;
  bfilio(const bfilio&) = delete;
  bfilio& operator=(const bfilio&) = delete;
  // Closes whatever is still open. A failure to finish a written file is
  // reported (once, when it is raised) but never thrown from here.
  ~bfilio();

  bool openget(int buffer_size, const char* path);
  // Anew, a regular file of the name is unlinked first and a new one made: a reader that
  // holds the old file open goes on reading it whole, not the new bytes at its places.
  bool openput(int buffer_size, const char* path, bool anew = false);
  void closeget();
  void closeput();
  void flush();
  void move(bfilio& other);
  void reset();
  void reset_all();  // reset and empty the name
  void set_byteorder(int code) { byte_swap = code != kMachineOrder; }
  bool at_end() const { return state == 3; }

  int getc();
  int getbytes(void* dst, int n);
  // Reads a line up to LF, CR, CR LF, 0 or 26 (26 also ends the file). A line
  // longer than a counted string can hold is an error.
  void getline(bstring& text);
  // Stores at most n characters of the line (no terminator) and consumes the rest.
  int getline(char* area, int n);
  double getdouble();
  float getfloat();
  int32_t getint();
  int16_t getshort();
  uint16_t getushort();
  void getstring(bstring& text);
  // Reads min(n, L) bytes of a counted string of length L (no terminator), skips the rest; returns L.
  int getstring(char* area, int n);

  int putbytes(const void* src, int n);
  int putbyte(int c);
  void putline(const bstring& text);
  void putline(const char* text);
  void putdouble(double x);
  void putfloat(float x);
  void putint(int32_t x);
  void putshort(int16_t x);
  void putushort(uint16_t x);
  void putstring(const bstring& text);
  void putstring(const char* text);

  void seek(int64_t offset);
  int64_t tell();
  int64_t size();
  int64_t unread();
  // Writes n (at most 65535) bytes at a file offset, past the buffer. Bytes
  // still in the buffer are written out first so they cannot cover the patch;
  // the descriptor stays where the buffered data goes on.
  void patch(int64_t offset, const void* data, int n);
  static void reverse(void* bytes, int n);

  int32_t state = 0;
  int32_t kind = 0;
  bool byte_swap = false;
  int32_t status = 0;
  int32_t fd = 0;
  unsigned char* buffer = nullptr;
  int32_t buffer_size = 0;
  int32_t count = 0;
  int32_t pos = 0;
  int64_t file_pos = 0;
  int64_t file_size = 0;
  bstring name;

 private:
  [[noreturn]] void state_error() const;
  [[noreturn]] void system_error(const char* operation);
  void release_stream();
  void close_quietly() noexcept;
  template <class Sink>
  void scan_line(Sink sink);
  void require_reading() const;
  void require_disk() const;
  bool begin_open(const char* path);
  void allocate(int size);
  void free_buffer();
  int fill(const char* operation = "Read");
  bool write_all(const unsigned char* data, int n);
  void put_counted(const char* text, int n);
  void get_typed(void* value, int n);
  template <class T>
  T get_value();
  void put_typed(const void* value, int n);
  int64_t descriptor_size();
};
