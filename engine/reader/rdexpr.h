// Semantic actions that build expressions, and the frame's own small actions.
#pragma once

class parse_pde;
class parsevalue;

// Each action takes the parse object and the production's values v[0] .. v[n-1]
// and leaves its result in v[0] (see pde_actions.h).
namespace rdexpr {

void plus(parse_pde& p, parsevalue* v, int n);
void minus(parse_pde& p, parsevalue* v, int n);
void plusterm(parse_pde& p, parsevalue* v, int n);
void minusterm(parse_pde& p, parsevalue* v, int n);
void times(parse_pde& p, parsevalue* v, int n);
void divide(parse_pde& p, parsevalue* v, int n);
void timesplus(parse_pde& p, parsevalue* v, int n);
void timestimes(parse_pde& p, parsevalue* v, int n);
void divdiv(parse_pde& p, parsevalue* v, int n);
void power(parse_pde& p, parsevalue* v, int n);
void groupex(parse_pde& p, parsevalue* v, int n);
void groupif(parse_pde& p, parsevalue* v, int n);
void equalex(parse_pde& p, parsevalue* v, int n);
void commex(parse_pde& p, parsevalue* v, int n);
void cxprimary(parse_pde& p, parsevalue* v, int n);
void vec1(parse_pde& p, parsevalue* v, int n);
void vec2(parse_pde& p, parsevalue* v, int n);
void vec3(parse_pde& p, parsevalue* v, int n);
void unormal(parse_pde& p, parsevalue* v, int n);
void literal(parse_pde& p, parsevalue* v, int n);
void litint(parse_pde& p, parsevalue* v, int n);
void litflt(parse_pde& p, parsevalue* v, int n);
void ifex(parse_pde& p, parsevalue* v, int n);
void ifthenex(parse_pde& p, parsevalue* v, int n);
void ifthenelse(parse_pde& p, parsevalue* v, int n);
void reland(parse_pde& p, parsevalue* v, int n);
void relor(parse_pde& p, parsevalue* v, int n);
void relation1(parse_pde& p, parsevalue* v, int n);
void relnot(parse_pde& p, parsevalue* v, int n);
// TITLE: the title, and definitions back to the global region.
void titlestring(parse_pde& p, parsevalue* v, int n);

}  // namespace rdexpr

namespace rdpde {

// END: where problem-wide errors without a place of their own are shown.
void end_location(parse_pde& p, parsevalue* v, int n);
// A plot's RANGE clause: the statement's place moves to the clause.
void range_location(parse_pde& p, parsevalue* v, int n);

}  // namespace rdpde

namespace rdomain {

// The end of the text without END, where END is required.
void eof_end(parse_pde& p, parsevalue* v, int n);

}  // namespace rdomain
