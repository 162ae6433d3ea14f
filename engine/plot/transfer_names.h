// The TRANSFER reference of a script where a file name must stand.
#pragma once

class parse_pde;
class parsevalue;

namespace transfer {

// TABLE(name), TRANSFER(name) and their kin: the file must be named by a string.
void needfilename(parse_pde& p, parsevalue* v, int n);

}  // namespace transfer
