// The syntax-error report: the symbol met and the symbols the grammar allows there,
// written as the user types them, with hints for the slips a beginner makes most.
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

namespace {

// The token classes as a user writes them, by symbol number; the classes a user
// writes as text of their own (names, numbers) are described.
constexpr const char* kClassWords[] = {
    "",      "end of file", "name", "integer", "character", "'text'", "number", "!", "#", "$", "%", "&", "(",
    ")",     "*",           "+",    ",",       "-",         ".",      "/",      ":", ";", "<", "=", ">", "?",
    "@",     "[",           "\\",   "]",       "^",         "|",      "~",      "^", "<>", "<=", ">=", "*+",
    "**",    "//",          "function name", "function name", "point name", "text name"};
static_assert(sizeof(kClassWords) / sizeof(kClassWords[0]) == pdesym::string_ident + 1);

}  // namespace

std::string parse_pde::user_symbol(int sym, bool offending) const {
  if (sym < 0 || sym > last_symbol) return "?";
  // The name met is said as it was written (upper-cased as names are read).
  if (offending && sym == pdesym::identifier && recent_[0].symbol == sym && recent_[0].entry)
    return recent_[0].entry->name.c_str();
  if (sym <= pdesym::string_ident) return kClassWords[sym];
  return symbol_name(sym);
}

void parse_pde::misspelled_section() {
  for (int i = 0; i < kRecent; ++i) {
    const read_symbol& r = recent_[i];
    const bool starts_line = i + 1 == kRecent || recent_[i + 1].loc.line != r.loc.line;
    if (r.symbol != pdesym::identifier || !r.entry || !starts_line) continue;
    const char* word = r.entry->name.c_str();
    if (const char* near = nearest_name(word, section_names())) {
      textlocator at = r.loc;
      if (at.column < 1) at.column = 1;
      Thrower::parse_error(at, format_text("%s is not a section name: did you mean %s?", word, near).c_str());
    }
  }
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
  misspelled_section();
  const read_symbol &met = recent_[0], &before = recent_[1], &earlier = recent_[2];
  const bool met_is_read = met.symbol == sym;
  if (met_is_read && before.symbol == pdesym::identifier && std::strcmp(symbol_name(earlier.symbol), "REGION") == 0) {
    textlocator name_at = before.loc;
    if (name_at.column < 1) name_at.column = 1;
    Thrower::parse_error(name_at, "a region's name is a text in quotes: REGION 'name'");
  }
  if (sym == pdesym::func_ident)
    Thrower::parse_error(at, format_text("The built-in function %s cannot be used here.", lexer.token.c_str()).c_str());
  if (sym == pdesym::ufunc_ident)
    Thrower::parse_error(at, format_text("The user-defined function %s cannot be used here.", lexer.token.c_str()).c_str());
  std::string message = format_text("Morvane grammar does not allow '%s' in this location.\n", user_symbol(sym, true).c_str());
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
    // Two classes may read alike (the two kinds of function name): one line for both.
    const std::string line = user_symbol(s, false) + '\n';
    if (allowed.find("\n" + line) == std::string::npos) allowed += line;
  }
  Thrower::parse_error(at, message.c_str(), allowed.c_str());
}
