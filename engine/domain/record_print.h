// Pieces of the domain records' log lines shared by their print operations.
#pragma once
#include <cstdio>

#include "baselib/containers/lvector.h"

// "%5d <label>" with the count, then "%5d" per entry and a newline; nothing for an empty list.
void print_counted(FILE* file, const char* label, const lvector& list);
// The opening format with the first entry, then ",%d" per further entry; nothing for an empty list.
void print_opened(FILE* file, const char* opening, const lvector& list);
// The number in the global number format, written through the format's %s.
void print_number(FILE* file, const char* format, double value);
