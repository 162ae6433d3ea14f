// The TRANSFER file reader: a file written by the TRANSFER export read back into an
// xfer record, every count, index and id checked before it is used.
#pragma once
#include <cstdint>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/textlocator.h"

struct mesh_transfer_rec;
struct xfer;

namespace transfer {

// Opens the file and reads it into the record (see load_transfer); false when the
// file cannot be opened. `filepos` is where the script names the file.
bool read_file(xfer& x, const char* path, const textlocator& filepos, mesh_transfer_rec& m);
// Reads the file the record's tokenizer is on.
void load_transfer(xfer& x, const textlocator& filepos, mesh_transfer_rec& m);

int64_t load_int(xfer& x);
double load_num(xfer& x);
// A node coordinate: refused at its place when it is too large for the squared
// distances of the mesh (the largest a script may give).
double load_coordinate(xfer& x);
void load_string(xfer& x, bstring& out);
// A heading: a count and a keyword (upper-cased into `keyword`); returns the count.
int32_t tag_line(xfer& x, bstring& keyword);
// Links the cells of nodes that the file gives one id across the doubled nodes.
void link_regions(xfer& x, mesh_transfer_rec& m);

// The next token (a tokenizer fault is a bad item), and the move to the next line
// that drops what is left of the current one.
int next_token(xfer& x);
void rest_of_line(xfer& x);

[[noreturn]] void xfer_err(xfer& x);
[[noreturn]] void item_error(xfer& x, const char* message);

}  // namespace transfer
