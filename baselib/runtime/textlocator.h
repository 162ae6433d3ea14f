// A position in a text file: file, column and line (no file = no position).
#pragma once
#include <cstdint>

class textfile;

struct textlocator {
  textfile* file = nullptr;
  int32_t column = 0;
  int32_t line = 0;
};
