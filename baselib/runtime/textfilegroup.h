// A script and the files it includes, with the stack of nested includes.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/textfile.h"

// Files are numbered 1..count in the order they were first included; an
// include of a file already in the group reads that file again. The group owns
// its files and counts each on the thread's byte counter.
class textfilegroup {
 public:
  static constexpr int kMaxFiles = 100;

  textfilegroup() = default;
  textfilegroup(const textfilegroup&) = delete;
  textfilegroup& operator=(const textfilegroup&) = delete;
  ~textfilegroup() { destruct(); }

  // Enters a file from the current one: from the given lines when not null,
  // else from disk. False when the file cannot be opened. Including a file
  // that is being read (itself, directly or through others) or more than
  // kMaxFiles files is a script error at the include.
  bool nest_file(const char* name, const bstringvector* lines = nullptr);
  bool pop_file();
  void reset(FILE* echo);
  void destruct();

  int32_t depth = 0;
  int32_t count = 0;
  int32_t current = 0;
  int32_t stack[kMaxFiles + 1] = {};
  textfile* files[kMaxFiles + 1] = {};
  textfile* file = nullptr;

 private:
  bool is_open_include(int index) const;
  [[noreturn]] void include_error(const char* message, const char* name) const;
};
