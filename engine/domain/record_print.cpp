// Pieces of the domain records' log lines shared by their print operations.
#include "engine/domain/record_print.h"

#include "baselib/runtime/bstring.h"

// Writes integer lists and single numbers to a log, using the caller's text itself as the printf
// format, so that text must hold exactly one matching conversion.
void print_counted(FILE* file, const char* label, const lvector& list) {
  if (list.length() == 0) return;
  std::fprintf(file, label, list.length());
  for (int i = 1; i <= list.length(); ++i) std::fprintf(file, "%5d", list[i]);
  std::fputc('\n', file);
}

void print_opened(FILE* file, const char* opening, const lvector& list) {
  if (list.length() == 0) return;
  // Entries count from 1: 4, 7, 9 with the opening "(%d" print "(4,7,9", and the line is left
  // open.
  std::fprintf(file, opening, list[1]);
  for (int i = 2; i <= list.length(); ++i) std::fprintf(file, ",%d", list[i]);
}

void print_number(FILE* file, const char* format, double value) {
  bstring text;
  text.from_double(value);
  std::fprintf(file, format, text.c_str());
}
