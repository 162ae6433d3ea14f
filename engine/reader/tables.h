// The actions of TABLE, SPLINETABLE, TABLEDEF and TABULATE items, their modifiers and
// coordinate ranges, and the smoothing, blocking and spline fitting of the tables.
#pragma once

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/textlocator.h"

class idrec;
class parse_pde;
class parsevalue;
class parse_table;
class table;
class Tablevec;
class tree;

namespace tables {

void table1(parse_pde& p, parsevalue* v, int n);
void splinetable1(parse_pde& p, parsevalue* v, int n);
void table2(parse_pde& p, parsevalue* v, int n);
void tableq(parse_pde& p, parsevalue* v, int n);
void modtableq(parse_pde& p, parsevalue* v, int n);
void tabledef1(parse_pde& p, parsevalue* v, int n);
void tabledef2(parse_pde& p, parsevalue* v, int n);
void tabledefx(parse_pde& p, parsevalue* v, int n);
void modtabledefx(parse_pde& p, parsevalue* v, int n);
void tabulate0(parse_pde& p, parsevalue* v, int n);
void tabulate1(parse_pde& p, parsevalue* v, int n);
void modtabulatex(parse_pde& p, parsevalue* v, int n);
void coordrange1(parse_pde& p, parsevalue* v, int n);
void coordrange2(parse_pde& p, parsevalue* v, int n);
void coordrange3(parse_pde& p, parsevalue* v, int n);
void smoothmod(parse_pde& p, parsevalue* v, int n);
void blockmod(parse_pde& p, parsevalue* v, int n);
void blockmod2(parse_pde& p, parsevalue* v, int n);
void splinemod(parse_pde& p, parsevalue* v, int n);
void simplextable(parse_pde& p, parsevalue* v, int n);

// Shared by the table actions.
Tablevec& table_list(parse_pde& p);
// A new record of the problem's list with the item's spline flag; "Too Many Tables"
// at `where` when the list is full.
table& new_table(parse_pde& p, const bstring& name, const textlocator& where);
// A new linear table for the record, with the parse's SIMPLEX flag.
void give_linear(parse_pde& p, table& rec);
// 1-3 a coordinate, 4 time, k+4 variable k, k+100 parameter k; 0 any other name.
int dependency_code(const idrec* e);
// The constant value of a modifier's expression (taken from the value); a STAGED
// value in it makes the grid staged.
double staged_constant(parse_pde& p, parsevalue& v);

// Reads the current reader's file and finishes its tables (the end of the item);
// gives the number of DATA blocks the file held.
int tablex(parse_pde& p);
// Registers the range's name as the next fill name.
void tabulation_arg(parse_pde& p, parsevalue& name);
// Post-processing of every table of the reader's index list.
void smooth(parse_pde& p, parse_table& reader, double length);
void block_table(parse_table& reader, double fraction);
void generate(parse_table& reader);

}  // namespace tables
