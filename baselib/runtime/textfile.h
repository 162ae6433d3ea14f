// A text file held as a window of lines, read one character at a time with positions.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/textlocator.h"

// Why the named file can be read as no text: "is a folder", or "is not a regular file"
// (a device such as /dev/zero is read for ever, a pipe waits for a writer); null for a
// regular file or a name that does not exist.
const char* not_a_text_file(const char* path);

// Element i of the window holds line first + i, without its line end. A file
// longer than the window is read on in windows that keep the last 5 lines of
// the one before, so positions a few lines back stay reachable.
class textfile {
 public:
  static constexpr int kBufferSize = 32768;
  static constexpr int kKeptLines = 5;

  textfile() = default;
  textfile(const textfile&) = delete;
  textfile& operator=(const textfile&) = delete;
  ~textfile() { destruct(); }

  bool open(const char* file_name, int max_lines);
  bool load(const char* file_name, const bstringvector& text);
  void load_text(const char* text);
  int next_line();
  // The next character; '\n' after each line with text, 0 at the end of the text.
  int getc();
  void ungetc(int c) { pushback.push(static_cast<char>(c)); }
  void locate(textlocator& location);
  void rewind();
  void seek(int to_line, int to_column);
  void replace(int at_line, const bstring& text);
  void extract_line(bstring& out, int at_line) const;
  // The characters from (line1, column1) up to (line2, column2), a line end as one blank.
  void extract(bstring& out, int line1, int column1, int line2, int column2) const;
  bool write();
  bool save_as(const char* file_name);
  void close();
  void set_echo(FILE* file) { echo = file; }
  void get_name(bstring& out) const { out.assign(name); }
  void set_name(const char* file_name);
  void destruct();

  int32_t buffer_size = kBufferSize;
  bstring name;
  int32_t column = 1;
  int32_t line = 0;
  int32_t first = 0;
  int32_t last = 0;
  bstringvector lines;
  bfilio input;
  bfilio output;
  bool more = false;
  bstring pushback;
  FILE* echo = nullptr;
  // The last line listed on the echo stream since the file was rewound.
  int32_t listed = 0;
  // A file the script reads (an include, a table): an error at a line of it names it,
  // or its line would be looked for in the script.
  bool named_in_errors = false;

 private:
  bool in_window(int at_line) const { return at_line > first && at_line <= last && at_line - first <= lines.len; }
  void read_window(int max_lines);
  void refill();
  void read_lines(int from, int limit, int step);
};
