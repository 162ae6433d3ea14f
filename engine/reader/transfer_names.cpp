// The TRANSFER statements: records made and read at parse time, names defined as
// references to the file's variables.
#include "engine/reader/transfer_names.h"

#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/textfile.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/element.h"
#include "engine/expr/locator.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/xfer.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/parsevalue.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/transfer_read.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"

namespace transfer {

void needfilename(parse_pde&, parsevalue* v, int) {
  TRACE("transfer::needfilename");
  Thrower::parse_error(v[2].loc, "File Name Expected");
}

namespace {

// False when there is no such file; a folder or a device is refused at the file's name.
bool read_named(xfer& x, const bstring& path, const textlocator& at, mesh_transfer_rec& m) {
  // A reason returned here ends the statement at once, at the script's file name. The second
  // folder is therefore tried only when read_file could not open the first path.
  if (const char* fault = not_a_text_file(path.c_str()))
    Thrower::parse_error(at, format_text("Transfer File %s\n%s", fault, path.c_str()).c_str());
  frontend().flushscript(path.c_str());
  // Set before reading because xfer_err prints this name. A second attempt overwrites it, so the
  // path that opened is the one that ends up in data_files.
  x.filename.assign(path);
  return read_file(x, path.c_str(), at, m);
}

}  // namespace

// Pushes a new record and fills it from the file. A mesh transfer gathers its node and cell ids in
// the problem's own mesh_transfer; a plain one gathers them in a scratch record that is dropped on
// return.
void transferer(parse_pde& p, parsevalue& statement, parsevalue& file_name, bool mesh, bool time) {
  TRACE("transfer::transferer");
  pderec& problem = *p.problem;
  const int number = xfer::push(problem.transfers, &problem);
  xfer& x = problem.transfers(number);
  x.nnames = 0;
  x.stmtpos = statement.loc;
  bstring name;
  name.move(file_name.text);
  mesh_transfer_rec scratch;
  mesh_transfer_rec* m = &scratch;
  if (mesh) {
    // A problem takes its mesh from one transfer. The pointer is set before the file is read, so a
    // second mesh statement is refused here before it clears the first one's ids.
    if (problem.mesh_xfer) Thrower::parse_error(statement.loc, "Conflicting Mesh Transfers");
    x.meshwanted = 1;
    problem.mesh_xfer = &x;
    problem.mesh_transfer.clear();
    m = &problem.mesh_transfer;
    x.meshrec = m;
    // Must be set before the read: load_transfer copies it into timegiven and deltatgiven.
    x.timewanted = time ? 1 : 0;
  }
  if (!x.xmesh) Thrower::internal_error("TRANSFER meshes are not available");
  if (!read_named(x, name, file_name.loc, *m)) {
    // Not beside the working folder: beside the script.
    bstring in_folder(problem.folder);
    in_folder.append(name);
    if (!read_named(x, in_folder, file_name.loc, *m)) Thrower::parse_error(file_name.loc, "Missing Transfer File");
  }
  p.data_files.push_back(x.filename);
  // The basis is known only once the file is read, and the locator is then given the element that
  // already has it.
  x.element->set_basis(x.xmesh->basis);
  x.locator->set_element(*x.element);
  // transfer2 finds the record again through this number.
  statement.integer = number;
  statement.loc = file_name.loc;
}

void transfer1(parse_pde& p, parsevalue* v, int) { transferer(p, v[0], v[2], false, false); }
void transfermesh1(parse_pde& p, parsevalue* v, int) { transferer(p, v[0], v[2], true, false); }
void transfermesht(parse_pde& p, parsevalue* v, int) { transferer(p, v[0], v[2], true, true); }

void transfer2(parse_pde& p, parsevalue* v, int) {
  TRACE("transfer::transfer2");
  xfer& x = p.problem->transfers(v[0].integer);
  ++x.nnames;
  // With two variables in the file, the third name raises nnames to 3 and is refused at that name.
  if (x.variables() < x.nnames) Thrower::parse_error(v[2].loc, "No Data For This Name");
  parsevalue value;
  // The name is bound to a leaf holding the record number and the variable's 1-based position, not
  // to the data itself.
  value.tree = rdsupport::leaf(xferval, x.xfernum, v[2].loc);
  value.tree->child1_word = x.nnames;
  value.loc = v[2].loc;
  rdexpr::define(p, v[2], value);
}

void transferx(parse_pde&, parsevalue*, int) {}

}  // namespace transfer
