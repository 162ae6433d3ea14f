// The syntax-error report: the symbol met and the symbols the grammar allows there,
// with a hint after the grammar's message for the slips a beginner makes most.
#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/reader/near_names.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/pde_symbols.h"

// A name's place stands just after it; the hint says where the word begins, as an
// editor shows it.
int parse_pde::start_column(const read_symbol& r) {
  const int length = r.entry ? static_cast<int>(std::strlen(r.entry->name.c_str())) : 0;
  return r.loc.column - length < 1 ? 1 : r.loc.column - length;
}

std::string parse_pde::misspelled_section() const {
  for (int i = 0; i < kRecent; ++i) {
    const read_symbol& r = recent_[i];
    const bool starts_line = i + 1 == kRecent || recent_[i + 1].loc.line != r.loc.line;
    if (r.symbol != pdesym::identifier || !r.entry || !starts_line) continue;
    const char* word = r.entry->name.c_str();
    if (const char* near = nearest_name(word, section_names()))
      return format_text("%s (Line %d Col %d) is not a section name: did you mean %s?\n", word, r.loc.line,
                         start_column(r), near);
  }
  return {};
}

void parse_pde::rpterror(int state_number, int sym, const uint16_t* expected, int count, int last) {
  TRACE("rdpde::rpterror");
  int first = count > 0 ? expected[0] : 0;
  std::fprintf(thread_out(), "ERROR in state %d: GOT: %d(%s) WANTED: %d(%s)\n", state_number, sym, symbol_name(sym), first,
               symbol_name(first));
  ++error_count;
  textlocator at;
  if (files.file) files.file->locate(at);
  if (at.column < 1) at.column = 1;
  if (sym == pdesym::open_bracket || sym == pdesym::close_bracket)
    Thrower::parse_error(at, format_text("Illegal symbol encountered in input:  %s\nVersion 6 no longer allows brackets "
                                         "in place of parens.",
                                         symbol_name(sym))
                                 .c_str());
  const read_symbol &met = recent_[0], &before = recent_[1], &earlier = recent_[2];
  const bool met_is_read = met.symbol == sym;
  if (sym == pdesym::func_ident)
    Thrower::parse_error(at, format_text("The built-in function %s cannot be used here.", lexer.token.c_str()).c_str());
  if (sym == pdesym::ufunc_ident)
    Thrower::parse_error(at, format_text("The user-defined function %s cannot be used here.", lexer.token.c_str()).c_str());
  // The grammar's message stands first as it always has; what a beginner most likely
  // meant follows it, naming the word's own place where that is not the error's.
  std::string message = format_text("Morvane grammar does not allow '%s' in this location.\n", symbol_name(sym));
  message += misspelled_section();
  if (met_is_read && before.symbol == pdesym::identifier && std::strcmp(symbol_name(earlier.symbol), "REGION") == 0)
    message += format_text("A region's name is a text in quotes: REGION '%s' (Line %d Col %d).\n",
                           before.entry ? before.entry->name.c_str() : "name", before.loc.line, start_column(before));
  auto is_number = [](int s) { return s == pdesym::integer || s == pdesym::real; };
  // "4,5": a number, a comma right after it and a number; the comma may be read as a
  // list's separator, so that the second number is the one refused.
  const bool comma_after_number = before.symbol == pdesym::comma && is_number(earlier.symbol) &&
                                  before.loc.line == earlier.loc.line && before.loc.column == earlier.loc.column + 1;
  if (met_is_read && is_number(sym) && comma_after_number)
    message += "A number takes a decimal point, never a comma: 4.5, not 4,5.\n";
  if (met_is_read && sym == pdesym::equal && before.symbol == pdesym::equal)
    message += "'==' is not an operator: a definition, an equation and a comparison each take one '='.\n";
  std::string allowed = "Allowable symbols include:\n";
  for (int i = 0; i < count; ++i) {
    int s = expected[i];
    if (s > last || symbol_name(s)[0] == '@') continue;
    allowed += symbol_name(s);
    allowed += '\n';
  }
  Thrower::parse_error(at, message.c_str(), allowed.c_str());
}
