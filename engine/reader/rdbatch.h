// The actions of BATCH scripts.
#pragma once

// Fills the run settings' batch list: batchlist1 empties it, batchname appends a script, and the
// batcheck actions resolve the last entry.
class parse_pde;
class parsevalue;

namespace rdbatch {

void batchlist1(parse_pde& p, parsevalue* v, int n);
void batchname(parse_pde& p, parsevalue* v, int n);
void batcheck1(parse_pde& p, parsevalue* v, int n);
void batcheck2(parse_pde& p, parsevalue* v, int n);
void batchdelay(parse_pde& p, parsevalue* v, int n);
void batch(parse_pde& p, parsevalue* v, int n);

}  // namespace rdbatch
