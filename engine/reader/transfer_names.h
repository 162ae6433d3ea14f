// The TRANSFER statements of a script: each reads a TRANSFER file into a record of
// the problem and binds its names to the file's variables.
#pragma once

class parse_pde;
class parsevalue;

namespace transfer {

// TABLE(name), TRANSFER(name) and their kin: the file must be named by a string.
void needfilename(parse_pde& p, parsevalue* v, int n);
// TRANSFER, TRANSFERMESH and TRANSFERMESHTIME with their file name: the statement's
// value becomes the record's number at the file name's place.
void transfer1(parse_pde& p, parsevalue* v, int n);
void transfermesh1(parse_pde& p, parsevalue* v, int n);
void transfermesht(parse_pde& p, parsevalue* v, int n);
// The next name of the statement stands for the file's next variable.
void transfer2(parse_pde& p, parsevalue* v, int n);
void transferx(parse_pde& p, parsevalue* v, int n);
// Reads the named file into a new record of the problem.
void transferer(parse_pde& p, parsevalue& statement, parsevalue& file_name, bool mesh, bool time);

}  // namespace transfer
