// The script lexer: raw tokens to grammar symbols, names, operators, #INCLUDE and
// the files it nests, and lexical errors.
#include <cstdint>

#include "baselib/runtime/displaytable.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/pde_symbols.h"
#include "engine/reader/truncate.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace {

constexpr int64_t kLargestInteger = 2147483647;

int symbol_of_kind(idkind k) {
  if (is_function_kind(k)) return pdesym::func_ident;
  switch (k) {
    case FunctionParameter:
      return pdesym::ufunc_ident;
    case PointParameter:
      return pdesym::point_ident;
    case StringParameter:
      return pdesym::string_ident;
    default:
      return pdesym::identifier;
  }
}

}  // namespace

void parse_pde::lex_error(const char* message) {
  textlocator at;
  if (files.file) files.file->locate(at);
  // A position before a line's first character stands at its start.
  if (at.column < 1) at.column = 1;
  Thrower::parse_error(at, message);
}

int parse_pde::next_raw() {
  int kind = lexer.gettoken();
  if (lexer.error > 0) {
    int code = lexer.error;
    lexer.error = 0;
    if (const char* m = text_token::fault_message(code)) lex_error(m);
  }
  return kind;
}

int parse_pde::raw_token() {
  if (pushed_count > 0) {
    --pushed_count;
    return pushed_kind;
  }
  return next_raw();
}

int parse_pde::readsymbol(int position) {
  parsevalue& v = values[position];
  v.clear();
  int sym = pdesym::empty;
  for (bool done = false; !done;) {
    done = true;
    switch (raw_token()) {
      case btoken::kEof:
        if (files.pop_file()) {
          lexer.file = files.file;
          done = false;
        } else {
          sym = pdesym::eof;
        }
        break;
      case btoken::kIdent:
        sym = name_symbol(v);
        break;
      case btoken::kInt:
        // Values past the signed 64-bit range never get here: they are overflows.
        if (lexer.int_value <= kLargestInteger) {
          sym = pdesym::integer;
          v.integer = static_cast<int32_t>(lexer.int_value);
          v.number = static_cast<double>(lexer.int_value);
        } else {
          sym = pdesym::real;
          v.number = static_cast<double>(lexer.int_value);
        }
        break;
      case btoken::kChar:
        sym = char_symbol(v);
        if (sym < 0) done = false;  // an #INCLUDE: read on in the included file
        break;
      case btoken::kString:
        sym = pdesym::string;
        v.text.assign(lexer.string);
        break;
      case btoken::kReal:
        sym = pdesym::real;
        v.number = lexer.real_value;
        break;
      case btoken::kComment:
        done = false;
        break;
      default:
        sym = pdesym::empty;
    }
  }
  v.symbol = sym;
  if (files.file) files.file->locate(v.loc);
  // The last symbols read, for a syntax error's hints.
  for (int i = kRecent - 1; i > 0; --i) recent_[i] = recent_[i - 1];
  recent_[0] = {sym, v.loc, v.entry};
  return sym;
}

int parse_pde::name_symbol(parsevalue& v) {
  bstring& name = lexer.token;
  name.upper();
  uint32_t h = name.hash();
  for (int row = keyword_base_ + 1; row <= last_terminal; ++row)
    if (keyword_hashes_[row - keyword_base_] == h && name.compare(names_[row].data()) == 0) {
      v.text.assign(name);
      return row;
    }
  if (idrec* e = static_cast<idrec*>(builtins.find(name, h))) {
    v.entry = e;
    return symbol_of_kind(e->kind);
  }
  if (scopes && scopes->top > 0) {
    for (int k = scopes->top; k >= 1 && k >= scopes->mark; --k)
      if (SYMnode* n = scopes->tables[k]->find(name, h)) {
        v.entry = static_cast<idrec*>(n);
        return symbol_of_kind(v.entry->kind);
      }
  }
  // A name no table holds: a fresh entry that belongs to the problem, not to a table.
  v.entry = problem ? problem->names.make(name, h, true) : nullptr;
  return pdesym::identifier;
}

int parse_pde::char_symbol(parsevalue& v) {
  int c = static_cast<unsigned char>(lexer.ch);
  v.ch = static_cast<uint8_t>(c);
  // The second character of a two-character operator, or given back.
  auto second = [&](int want1, int sym1, int want2, int sym2, int otherwise) {
    int n = lexer.get_char() & 0xFF;
    if (n == want1) return sym1;
    if (want2 && n == want2) return sym2;
    lexer.unget_char(n);
    return otherwise;
  };
  switch (c) {
    case '$': return pdesym::dollar;
    case '%': return pdesym::percent;
    case '&': return pdesym::and_sign;
    case '(': return pdesym::open_paren;
    case ')': return pdesym::close_paren;
    case '*': return second('*', pdesym::timestimes, '+', pdesym::timesplus, pdesym::times);
    case '+': return pdesym::plus;
    case ',': return pdesym::comma;
    case '-': return pdesym::minus;
    case '.': return pdesym::period;
    case '/': return second('=', pdesym::neq, '/', pdesym::divdiv, pdesym::divide);
    case ':': return pdesym::colon;
    case ';': return pdesym::semicolon;
    case '<': return second('=', pdesym::leq, '>', pdesym::neq, pdesym::ltn);
    case '=': return pdesym::equal;
    case '>': return second('=', pdesym::geq, 0, 0, pdesym::gtr);
    case '?': return pdesym::question;
    case '@': return pdesym::at_sign;
    case '[': return pdesym::open_bracket;
    case ']': return pdesym::close_bracket;
    case '^': return pdesym::caret;
    case '|': return pdesym::or_sign;
    case '~': return pdesym::tilde;
    case '#': return sharp_symbol(v);
    default: return pdesym::character;
  }
}

// "#" before a word other than INCLUDE is a character; before anything else a sharp
// sign; #INCLUDE switches to the named file (result -1: read on there).
int parse_pde::sharp_symbol(parsevalue& v) {
  int kind = next_raw();
  if (kind != btoken::kIdent) {
    pushed_count += 1;
    pushed_kind = kind;
    return pdesym::sharp;
  }
  bstring word(lexer.token);
  word.upper();
  if (word.compare("INCLUDE") != 0) {
    pushed_count += 1;
    pushed_kind = btoken::kIdent;
    v.ch = '#';
    return pdesym::character;
  }
  if (!include_file()) return pdesym::empty;
  v.clear();
  return -1;
}

bool parse_pde::include_file() {
  TRACE("rdpde::include");
  bstring name;
  // No usable name: the directive reads as an empty symbol, which the parser refuses.
  if (!get_include_name(name)) return false;
  FILE* echo = files.file ? files.file->echo : nullptr;
  bstring path;
  if (problem) path.assign(problem->folder);
  path.append(name);
  frontend().flushscript(path.c_str());
  if (!files.nest_file(path.c_str())) {
    frontend().flushscript(name.c_str());
    if (!files.nest_file(name.c_str())) lex_error(format_text("Missing Include File\n%s", name.c_str()).c_str());
  }
  // Opening read the first line before the file had a listing stream: start again
  // so that it is listed too.
  lexer.attach(files.file, echo);
  files.file->rewind();
  return true;
}

bool parse_pde::get_include_name(bstring& out) {
  TRACE("rdpde::get_include_name");
  out.resize(0);
  for (;;) {
    int kind = next_raw();
    if (kind == btoken::kString) {
      out.append(lexer.string);
    } else if (kind == btoken::kChar && lexer.ch == '$') {
      if (next_raw() == btoken::kIdent) append_dollar(out);
    }
    // Items join only where "+" follows directly, without white space.
    int c = lexer.get_char() & 0xFF;
    if (c != '+') {
      lexer.unget_char(c);
      break;
    }
  }
  return !out.empty();
}

void parse_pde::append_dollar(bstring& out) {
  bstring word(lexer.token);
  word.upper();
  if (!problem) return;
  if (word.compare("STAGE") == 0) {
    out.append(bstring().from_int(problem->stage));
    // Each stage must read its own file, so the script is read again at every stage.
    problem->STAGEGRID = 1;
    return;
  }
  idrec* e = scopes ? static_cast<idrec*>(scopes->find(word, word.hash())) : nullptr;
  if (!e) return;
  if (e->kind == StringParameter) {
    if (e->value && e->value->op == treestring && e->value->text) out.append(*e->value->text);
    return;
  }
  if (e->kind != Parameter && e->kind != StagedParameter) return;
  int index = e->index;
  if (e->kind == StagedParameter) {
    index += problem->stage - 1;
    // The included text depends on the stage, so the domain is rebuilt at each.
    problem->STAGEGRID = 1;
  }
  double x = problem->evals[0]->eval(problem->formulas->param_table.compartment_tree(index, 0));
  out.append(bstring().from_int(rdexpr::truncate_to<int32_t>(x)));
}
