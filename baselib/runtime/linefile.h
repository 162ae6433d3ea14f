// A whole text file held as lines that can be read, changed and written back in place.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"

// Lines keep the line end they had in the file; a line longer than 255
// characters arrives in pieces of 255.
class linefile {
 public:
  linefile() = default;
  linefile(const linefile&) = delete;
  linefile& operator=(const linefile&) = delete;
  ~linefile() { close(); }

  bool open(const char* path);
  // Enters the next line (reading it when needed); 0 at the end of the file.
  int next_line();
  bool read_all(const char* path);
  bool rewind();
  void clear();
  int append(const char* text) { return lines.append(text); }
  // Writes every line over the file from its start; the file ends where the lines end.
  bool write_back();
  bool rewrite(const char* path);
  bool close();

  FILE* file = nullptr;
  int32_t index = 0;
  bool at_end = false;
  bstring name;
  bstringvector lines;

 private:
  bool write_lines();
};
