// Runs a writer on a memory stream and returns the text it wrote.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

template <class Writer>
std::string capture_file(Writer&& write) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buffer, &size);
  write(f);
  std::fclose(f);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}
