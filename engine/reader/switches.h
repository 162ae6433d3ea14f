// The SELECT section and its DEBUG, DELETE and PRINT lists: selector names looked up in
// fixed lists and stored in the problem record, its domain, mesh and run thread, or in
// the program-wide switch table.
#pragma once

class bstring;
class parse_pde;
class parsevalue;
struct textlocator;

namespace switches {

void startselect(parse_pde& p, parsevalue* v, int n);
void selector(parse_pde& p, parsevalue* v, int n);
void selectmerge(parse_pde& p, parsevalue* v, int n);
void selectval(parse_pde& p, parsevalue* v, int n);
void selectstring(parse_pde& p, parsevalue* v, int n);
void selectdt(parse_pde& p, parsevalue* v, int n);
void selectlit(parse_pde& p, parsevalue* v, int n);
void selectalias(parse_pde& p, parsevalue* v, int n);
void alignswitch(parse_pde& p, parsevalue* v, int n);

// The on/off form: 1 for ON (and the bare name), 0 for OFF.
void selectbool(parse_pde& p, parsevalue& name, int on);
// The value forms, with the value of the expression or literal.
void selectvalue(parse_pde& p, parsevalue& name, double x);

void setdelete(parse_pde& p, parsevalue* v, int n);
void setdebug(parse_pde& p, parsevalue* v, int n);
void setdebugint(parse_pde& p, parsevalue* v, int n);
void setdbident(parse_pde& p, parsevalue* v, int n);
void setprint(parse_pde& p, parsevalue* v, int n);
// Sets what the DEBUG name sets to the value; "BAD DEBUG FLAG" for an unknown name.
void dbsetter(parse_pde& p, const bstring& name, int value, const textlocator& where);

}  // namespace switches
