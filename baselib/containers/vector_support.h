// Non-template services of the vector families: their error reports and row printing.
#pragma once
#include <cstdint>
#include <cstdio>

namespace vector_support {

// Capacity is kept in bits 4..31 of a signed 32-bit word beside a 4-bit flag.
constexpr int32_t kMaxCapacity = INT32_MAX >> 4;

// "Illegal <family> Reference <what>" as a trap.
[[noreturn]] void reference_error(const char* family, const char* what);
// The header line written before a reference resize is refused.
void log_reference_header(const void* header, int len, int capacity, const void* buf, int flag);
// A capacity beyond what the header can hold (or not a number at all).
[[noreturn]] void capacity_error(const char* family, double wanted);
// Checks a requested capacity against the header's limit and returns it.
int checked_capacity(const char* family, int64_t wanted);
// Growth rule of push: capacity * (ratio+1) / ratio + minimum, held below the limit.
int grown_capacity(const char* family, int capacity, int needed, int ratio, int minimum);

enum class row_style {
  indexed,   // every row begins "%5u | " with the index of its first element
  labelled,  // the first row begins with the label, later rows "%*s| " under it
};

// Writes elements 1..n in rows of perline; put(context, i) writes element i.
// perline < 1 puts every element on one row.
void print_rows(FILE* file, const char* label, int n, int perline, row_style style, bool at_least_one,
                void (*put)(const void* context, int i), const void* context);

template <class F>
void print_rows(FILE* file, const char* label, int n, int perline, row_style style, bool at_least_one,
                const F& put) {
  print_rows(file, label, n, perline, style, at_least_one,
             [](const void* c, int i) { (*static_cast<const F*>(c))(i); }, &put);
}

// "\n        %s\n": the heading of the indexed printouts.
void print_heading(FILE* file, const char* label);
// The label alone of an empty labelled printout: written unless empty or ending in ']'.
void print_empty_label(FILE* file, const char* label);

}  // namespace vector_support
