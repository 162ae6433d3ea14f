// The parse object: construction, preparing a script, the value stack beside the
// engine's stacks and the dispatch of reductions.
#include "engine/reader/parse_pde.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/config.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/reader/pde_symbols.h"
#include "engine/reader/pde_tables.h"
#include "engine/record/pderec.h"
#include "engine/record/treeops.h"

namespace {

// A keyword's name and hash as the lexer compares them.
uint32_t row_hash(const char* name) { return string_hash(name); }

}  // namespace

parse_pde::parse_pde(pderec* p) {
  TRACE("rdpde::construct");
  problem = p;
  if (p) {
    current_domain = p->domain;
    forms = p->formulas;
    scopes = &p->scopes;
  }
  component_ops[0] = vxcomp;
  component_ops[1] = vycomp;
  component_ops[2] = vzcomp;
  table_bytes_ = load_tables();
  account_bytes(static_cast<int64_t>(sizeof(parse_pde)) + table_bytes_);
  mod = new modifier(p, 0, 0);
  account_bytes(static_cast<int64_t>(sizeof(modifier)));
  // Keywords start after the token classes, whose names are not capitalised.
  keyword_base_ = 0;
  while (keyword_base_ < last_terminal && !(names[keyword_base_ + 1][0] >= 'A' && names[keyword_base_ + 1][0] <= 'Z'))
    ++keyword_base_;
  keyword_hashes_.assign(last_terminal - keyword_base_ + 1, 0);
  for (int row = keyword_base_ + 1; row <= last_terminal; ++row) keyword_hashes_[row - keyword_base_] = row_hash(names[row]);
  handlers_ = pde_actions::bound();
  idtable::add_builtins(builtins);
  idtable::add_pi(builtins);
}

parse_pde::~parse_pde() {
  TRACE_DESTRUCTOR("rdpde::destruct");
  values.release();
  files.destruct();
  delete mod;
  account_bytes(-static_cast<int64_t>(sizeof(modifier)));
  account_bytes(-(static_cast<int64_t>(sizeof(parse_pde)) + table_bytes_));
}

int64_t parse_pde::load_tables() {
  int64_t bytes = bind_tables(pde_grammar_tables());
  // Each parse object hides and restores keywords in its own copy of the names.
  names_.resize(last_symbol + 1);
  for (int s = 0; s <= last_symbol; ++s) std::memcpy(names_[s].data(), pde_grammar_tables().symbol_names[s], lrtables::kNameSize);
  names = reinterpret_cast<const char(*)[lrtables::kNameSize]>(names_.data());
  return bytes;
}

void parse_pde::bind(const char* handler_name, pde_handler handler) {
  int a = pde_actions::number(handler_name);
  if (a == 0) Thrower::internal_error(format_text("NO ACTION NAMED %s", handler_name).c_str());
  handlers_[a] = handler;
}

bool parse_pde::initialize(const char* file_name) {
  TRACE("rdpde::initialize");
  pushed_count = 0;
  files.destruct();
  if (!files.nest_file(file_name)) return false;
  lexer.attach(files.file, thread_out());
  return true;
}

void parse_pde::reset_state() {
  section = kNoSection;
  region = layer = 0;
  to_time_given = trace = time_derivative = 0;
  staged_values = arg_count = 0;
  repeat_passes = 0;
  eq_table = nullptr;
  eq_group = nullptr;
  item_name.resize(0);
  data_files.clear();
  bc_var_entry = nullptr;
  bc_var_kind = 0;
  bdry.reset();
  tabling.reset();
  plotting.reset();
}

void parse_pde::text_prelude(const bstring& text, size_t refused_length) {
  TRACE("rdpde::text_prelude");
  if ((text.empty() && refused_length == 0) || !files.file) return;
  // The settings file's presets, read as a file of their own that the script follows:
  // an error there is told at its place in them, under the settings file's name, not
  // at a place before the script's first line.
  const std::string name = std::string(program_settings.path.c_str()) + " [PRESETS]";
  bstringvector lines;
  lines.append(text);
  files.nest_file(name.c_str(), &lines);
  files.file->rewind();
  lexer.file = files.file;
  if (refused_length > 0) {
    // Read cut, the presets would end mid-word or mid-comment and mean something else.
    textlocator at;
    at.file = files.file;
    at.line = 1;
    at.column = bstring::kMaxText + 1;
    Thrower::parse_error(at, format_text("The presets are %zu characters long, longer than the %d a line can hold: "
                                         "shorten them in the settings file",
                                         refused_length, bstring::kMaxText)
                                 .c_str());
  }
}

void parse_pde::disable_name(const char* name) {
  bstring up(name);
  up.upper();
  uint32_t h = row_hash(up.c_str());
  bstring hidden("@");
  hidden.append(up);
  for (int row = keyword_base_ + 1; row <= last_terminal; ++row) {
    if (keyword_hashes_[row - keyword_base_] != h || up.compare(names_[row].data()) != 0) continue;
    std::snprintf(names_[row].data(), lrtables::kNameSize, "%s", hidden.c_str());
    keyword_hashes_[row - keyword_base_] = row_hash(hidden.c_str());
  }
}

void parse_pde::enable_name(const char* name) {
  bstring up(name);
  up.upper();
  bstring hidden("@");
  hidden.append(up);
  uint32_t h = row_hash(hidden.c_str());
  for (int row = keyword_base_ + 1; row <= last_terminal; ++row) {
    if (keyword_hashes_[row - keyword_base_] != h || hidden.compare(names_[row].data()) != 0) continue;
    std::snprintf(names_[row].data(), lrtables::kNameSize, "%s", up.c_str());
    keyword_hashes_[row - keyword_base_] = row_hash(up.c_str());
  }
}

// ---- the value stack ----------------------------------------------------------

// The engine grows its stacks by a fixed step; the values, large and moved one by one,
// grow by half again at least, so that deep nesting moves each value a few times only.
void parse_pde::grow_stack(int capacity) {
  const int room = values.capacity();
  values.resize(capacity, capacity > room ? std::max(capacity, room + room / 2) : capacity);
}
void parse_pde::delete_stack() { values.release(); }
void parse_pde::copy_stack(int to, int from) { values[to].move(values[from]); }
void parse_pde::clear_value(int position) { values[position].clear(); }

void parse_pde::reduce(int action, int base, int last) {
  parsevalue* v = &values[base];
  if (action >= 1 && action < static_cast<int>(handlers_.size()) && handlers_[action]) handlers_[action](*this, v, last + 1);
  for (int i = base + last; i > base; --i) clear_value(i);
}
