// Symbol numbers of the descriptor grammar that the lexer returns and the actions
// test: the token classes, and the keywords the reader's frame looks at.
#pragma once

namespace pdesym {

enum token_class : int {
  empty = 0, eof, identifier, integer, character, string, real, bang, sharp, dollar,
  percent, and_sign, open_paren, close_paren, times, plus, comma, minus, period, divide,
  colon, semicolon, ltn, equal, gtr, question, at_sign, open_bracket, back, close_bracket,
  caret, or_sign, tilde, power, neq, leq, geq, timesplus, timestimes, divdiv,
  func_ident, ufunc_ident, point_ident, string_ident
};

// Keyword rows (the last terminal is 210).
enum keyword : int {
  kw_end = 80,
  kw_eval = 87,
  kw_finally = 94,
  kw_scalar = 161,
  kw_splinetabledef = 169,
  kw_tensor = 180,
  kw_then = 181,
  kw_val = 191,
  kw_vector = 195,
  last_terminal = 210
};

}  // namespace pdesym
