// TABLE, SPLINETABLE and TABLEDEF items of a script: the file they name, the names
// of their axes and tables, the modifiers written before them, and the end of an item.
#include <cmath>

#include "baselib/numerics/dlintab.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/textfile.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/formulas.h"
#include "engine/record/tree.h"
#include "engine/reader/parse_table.h"
#include "engine/reader/pde_symbols.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdomain.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/tables.h"
#include "engine/expr/paramtable.h"

using namespace rdsupport;

namespace tables {

Tablevec& table_list(parse_pde& p) { return p.forms->param_table.tables; }

// A new record of the list; the list's 16-bit count bounds the tables of a problem.
table& new_table(parse_pde& p, const bstring& name, const textlocator& where) {
  Tablevec& list = table_list(p);
  if (list.count >= 65535) Thrower::parse_error(where, "Too Many Tables");
  table& rec = list.push(name);
  rec.owner = p.problem;
  rec.spline = p.tabling.spline;
  return rec;
}

void give_linear(parse_pde& p, table& rec) {
  rec.linear = new dlintab(p.tabling.simplex != 0);
  account_bytes(static_cast<int64_t>(sizeof(dlintab)));
}

// The dependency code of a name for a table axis; 0 for a name of another kind.
int dependency_code(const idrec* e) {
  if (!e) return 0;
  switch (e->kind) {
    case Coordinate:
      return e->index;
    case Variable:
      return e->index + 4;
    case Parameter:
      return e->index + 100;
    default:
      return 0;
  }
}

double staged_constant(parse_pde& p, parsevalue& v) {
  tree* t = v.tree;
  v.tree = nullptr;
  return rdomain::stageize(p, t, v.loc);
}

namespace {

// False when there is no such file; a folder or a device is refused at the TABLE's name.
bool open_table_file(parse_pde& p, parse_table& r, const bstring& path, const textlocator& at) {
  if (const char* fault = not_a_text_file(path.c_str()))
    Thrower::parse_error(at, format_text("TABLE File %s\n%s", fault, path.c_str()).c_str());
  frontend().flushscript(path.c_str());
  if (!r.open(path.c_str())) return false;
  p.data_files.push_back(path);
  return true;
}

}  // namespace

void table1(parse_pde& p, parsevalue* v, int) {
  TRACE("tables::table1");
  table_state& s = p.tabling;
  bstring file_name(v[2].text);
  s.drop_reader();
  s.reader = new parse_table(p.problem, &table_list(p), v[0].loc);
  parse_table& r = *s.reader;
  r.spline = s.spline;
  r.simplex = s.simplex;
  table& rec = new_table(p, file_name, v[0].loc);
  if (!rec.spline) give_linear(p, rec);
  const int index = rec.index;
  r.targets.resize(0);
  r.targets.push(static_cast<uint16_t>(index));
  r.table_name.assign(file_name);
  if (!open_table_file(p, r, file_name, v[2].loc)) {
    // Not beside the working folder: beside the script.
    bstring in_folder(p.problem->folder);
    in_folder.append(file_name);
    table_list(p)[index].name.assign(in_folder);
    r.table_name.assign(in_folder);
    if (!open_table_file(p, r, in_folder, v[2].loc))
      Thrower::parse_error(v[2].loc, format_text("Missing TABLE File %s", in_folder.c_str()).c_str());
  }
  v[0].tree = leaf(tableval, index, v[0].loc);
}

void splinetable1(parse_pde& p, parsevalue* v, int n) {
  p.tabling.spline = 1;
  table1(p, v, n);
}

void table2(parse_pde& p, parsevalue* v, int) {
  TRACE("tables::table2");
  int code = dependency_code(v[2].entry);
  if (code == 0) fail(v[2], "Bad dependency selector");
  parse_table& r = *p.tabling.reader;
  for (int16_t& c : r.codes)
    if (c == 0) {
      c = static_cast<int16_t>(code);
      break;
    }
}

int tablex(parse_pde& p) {
  TRACE("tables::tablex");
  table_state& s = p.tabling;
  parse_table& r = *s.reader;
  r.read();
  const int blocks = r.data_blocks;
  if (s.smooth > 0) smooth(p, r, s.smooth);
  if (s.block > 0) block_table(r, s.block);
  if (s.spline > 0) generate(r);
  s.drop_reader();
  s.spline = 0;
  s.smooth = 0;
  s.block = 0;
  return blocks;
}

void tableq(parse_pde& p, parsevalue* v, int) {
  tablex(p);
  rdexpr::define(p, v[0], v[2]);
}

void modtableq(parse_pde& p, parsevalue* v, int) {
  tablex(p);
  rdexpr::define(p, v[0], v[3]);
}

void tabledef1(parse_pde& p, parsevalue* v, int n) {
  TRACE("tables::tabledef1");
  p.tabling.pending.clear();
  if (v[0].symbol == pdesym::kw_splinetabledef) splinetable1(p, v, n);
  else table1(p, v, n);
  // The names get tables of their own as they are read.
  trees::destruct(v[0].tree);
  v[0].tree = nullptr;
  v[0].integer = 0;
}

void tabledef2(parse_pde& p, parsevalue* v, int) {
  TRACE("tables::tabledef2");
  table_state& s = p.tabling;
  parse_table& r = *s.reader;
  int index = r.targets[1];
  if (v[0].integer > 0) {
    if (s.spline) Thrower::internal_error("Unimplemented Spline Tabledef");
    // The push may grow the list: the first record's name goes in as a copy.
    const bstring file_name(table_list(p)[r.targets[1]].name);
    table& rec = new_table(p, file_name, v[2].loc);
    give_linear(p, rec);
    index = rec.index;
    r.targets.push(static_cast<uint16_t>(index));
  }
  ++v[0].integer;
  s.pending.push_back({v[2].entry, v[2].loc, index});
}

// The TABLEDEF names are defined once the file is read, when their tables know
// what they depend on.
void define_pending(parse_pde& p) {
  std::vector<table_state::pending_name> names;
  names.swap(p.tabling.pending);
  for (const table_state::pending_name& d : names) {
    parsevalue name, value;
    name.entry = d.entry;
    name.loc = d.where;
    value.tree = leaf(tableval, d.table, d.where);
    value.loc = d.where;
    rdexpr::define(p, name, value);
  }
}

void tabledefx(parse_pde& p, parsevalue*, int) {
  const int blocks = tablex(p);
  // A name past the file's last DATA block would stand for a table of no data: 0
  // wherever it is used.
  const std::vector<table_state::pending_name>& names = p.tabling.pending;
  if (blocks < static_cast<int>(names.size()))
    Thrower::parse_error(names[blocks].where,
                         format_text("No Data For This Name\nThe TABLE file holds %d DATA block%s", blocks,
                                     blocks == 1 ? "" : "s")
                             .c_str());
  define_pending(p);
}

void modtabledefx(parse_pde& p, parsevalue* v, int n) {
  v[1].move(v[2]);
  tabledefx(p, v, n);
}

// ---- modifiers ----

void smoothmod(parse_pde& p, parsevalue* v, int) {
  TRACE("tables::smoothmod");
  p.tabling.smooth = staged_constant(p, v[2]);
}

void blockmod(parse_pde& p, parsevalue*, int) { p.tabling.block = 0.1; }

void blockmod2(parse_pde& p, parsevalue* v, int) {
  TRACE("tables::blockmod2");
  double x = staged_constant(p, v[2]);
  p.tabling.block = x < 0.01 ? 0.01 : std::isnan(x) ? 0.5 : std::fmin(x, 0.5);
}

void splinemod(parse_pde& p, parsevalue*, int) { p.tabling.spline = 1; }

void simplextable(parse_pde& p, parsevalue*, int) { p.tabling.simplex = 1; }

}  // namespace tables
