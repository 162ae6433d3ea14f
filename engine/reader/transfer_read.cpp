// Tokens, header and domain sections of a TRANSFER file.
#include "engine/reader/transfer_read.h"

#include <cctype>
#include <cstring>
#include <string>

#include "baselib/runtime/textfile.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/basisinfo.h"
#include "engine/mesh/coremesh.h"
#include "engine/mesh/xfer.h"
#include "engine/reader/coordinate_fault.h"
#include "engine/reader/ftoken.h"
#include "engine/reader/transfer_blocks.h"

namespace transfer {

namespace {

constexpr int kWindowLines = 10000;

// The file's tokenizer; only valid while a file is read.
ttoken& tokens(xfer& x) { return *x.tokenizer; }
textfile& file_of(xfer& x) { return *x.tokenizer->file; }

// The identifier standing next on the header line, if any ("" otherwise).
void header_word(xfer& x, bstring& out) {
  // Works on the text of the line rather than through the tokenizer, so nothing is consumed; the
  // caller drops the rest of the line afterwards.
  textfile& f = file_of(x);
  textlocator at;
  f.locate(at);
  bstring line;
  f.extract_line(line, at.line);
  int i = at.column - 1;
  while (i < line.length() && (line[i] == ' ' || line[i] == '\t')) ++i;
  int start = i;
  if (i < line.length() && (std::isalpha(static_cast<unsigned char>(line[i])) || line[i] == '_'))
    while (i < line.length() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) ++i;
  // The scan counts from 0 and substr from 1: a four-letter word found at index 8 is taken as
  // substr(line, 9, 4). With no word the length is 0.
  out.substr(line, start + 1, i - start);
}

// Reads one domain section: per item its integers (the first compared with the
// running number when `numbered`) and, when `named`, a name.
void load_items(xfer& x, int32_t count, int ints, bool numbered, bool named, nvector2& rows,
                bstringvector* names, int periodic1, int periodic2) {
  for (int32_t i = 1; i <= count; ++i) {
    // The running number is read only when `numbered` is set, and it is not stored in the row. An
    // item out of sequence, such as 3 after 1, is refused.
    if (numbered && load_int(x) != i) xfer_err(x);
    nvector& row = append_row(rows);
    for (int k = 1; k <= ints; ++k) {
      int64_t v = load_int(x);
      row.push(static_cast<uint16_t>(v));
      // The periodic columns count the stored integers from 1, so passing 0 matches no column. The
      // flag matters later: load_blocks empties x.images when it is still unset.
      if ((k == periodic1 || k == periodic2) && v != 0) x.xperiodic = 1;
    }
    if (named) {
      bstring name;
      load_string(x, name);
      names->append(name);
    }
    rest_of_line(x);
  }
}

}  // namespace

// The next token; a fault of the tokenizer is a bad item.
int next_token(xfer& x) {
  ttoken& t = tokens(x);
  int kind = t.gettoken();
  if (t.error > 0) {
    // Cleared before the throw so that the fault is not reported again by a later read.
    t.error = 0;
    item_error(x, "Bad Transfer Item");
  }
  return kind;
}

// Moves to the next line of the file, dropping what is left of the current one.
void rest_of_line(xfer& x) {
  // A token handed back by untoken, or text waiting in pushback, belongs to the line being left;
  // kept, it would be read as the start of the next one.
  tokens(x).pushed = 0;
  textfile& f = file_of(x);
  f.pushback.resize(0);
  f.next_line();
}

void xfer_err(xfer& x) {
  // snprintf cuts a long path to fit, so the message is at most 599 characters.
  char message[600];
  std::snprintf(message, sizeof message, "Invalid Transfer File '%s'", x.filename.c_str());
  item_error(x, message);
}

void item_error(xfer& x, const char* message) {
  textlocator at;
  // The tokenizer is set only while read_file runs; outside it the error carries a default
  // position.
  if (x.tokenizer && x.tokenizer->file) x.tokenizer->file->locate(at);
  Thrower::parse_error(at, message);
}

int64_t load_int(xfer& x) {
  // A minus sign comes as a character token of its own, so it is refused here. Fields that may be
  // negative go through load_num, as load_signed does.
  if (next_token(x) != btoken::kInt) item_error(x, "Bad Transfer Item");
  return tokens(x).int_value;
}

double load_num(xfer& x) {
  // A run of minus signs negates; bounded by the line, so no recursion is needed.
  double sign = 1;
  // Each minus flips the sign: "- - 3" goes from 1 to -1 to 1 and returns 3. Anything other than a
  // number or a minus ends in item_error, which does not return.
  for (;;) {
    int kind = next_token(x);
    if (kind == btoken::kInt) return sign * static_cast<double>(tokens(x).int_value);
    if (kind == btoken::kReal) return sign * tokens(x).real_value;
    if (kind == btoken::kChar && tokens(x).ch == '-') {
      sign = -sign;
      continue;
    }
    item_error(x, "Bad Transfer Item");
  }
}

double load_coordinate(xfer& x) {
  double c = load_num(x);
  const std::string fault = coordinate_fault(c);
  if (!fault.empty()) item_error(x, fault.c_str());
  return c;
}

void load_string(xfer& x, bstring& out) {
  int kind = next_token(x);
  // A name may stand bare or in quotes; only the quoted form can hold characters that an
  // identifier cannot.
  if (kind == btoken::kIdent)
    out.assign(tokens(x).token);
  else if (kind == btoken::kString)
    out.assign(tokens(x).string);
  else
    item_error(x, "Bad Transfer Item");
}

int32_t tag_line(xfer& x, bstring& keyword) {
  int64_t n = load_int(x);
  if (next_token(x) != btoken::kIdent) xfer_err(x);
  // Checked on the 64-bit value, before the cast below could wrap it.
  if (n > INT32_MAX) xfer_err(x);
  keyword.assign(tokens(x).token);
  keyword.upper();
  return static_cast<int32_t>(n);
}

bool read_file(xfer& x, const char* path, const textlocator& filepos, mesh_transfer_rec& m) {
  textfile file;
  if (!file.open(path, kWindowLines)) return false;
  file.named_in_errors = true;
  ttoken tokens;
  tokens.file = &file;
  x.tokenizer = &tokens;
  // The tokenizer and file are locals, so the record must not keep pointing at them, even when
  // load_transfer throws. The guard is declared last and thus destroyed first, while both still
  // exist.
  struct done_reading {
    xfer& x;
    ~done_reading() {
      x.tokenizer->file = nullptr;
      x.tokenizer = nullptr;
    }
  } guard{x};
  load_transfer(x, filepos, m);
  return true;
}

// The sections are read strictly in file order, and later ones rest on earlier ones: version and
// meshwanted decide which node and cell fields load_blocks reads, and the basis must be set on the
// mesh before any node or cell is made.
void load_transfer(xfer& x, const textlocator& filepos, mesh_transfer_rec& m) {
  TRACE("transfer::load_transfer");
  ttoken& t = tokens(x);
  // Header: an optional comment block, the product word and the version word.
  int kind;
  do kind = next_token(x);
  while (kind == btoken::kComment);
  if (kind != btoken::kIdent || std::strcmp(t.token.c_str(), "Morvane") != 0) xfer_err(x);
  bstring word;
  header_word(x, word);
  // A header without a version word is accepted as version 0, which still fails the mesh check
  // below. A word that is present but not in the table is refused.
  x.version = 0;
  x.headerok = 1;
  if (word.length() > 0) {
    static const char* const kVersions[] = {"v301", "v400", "v500", "v600"};
    x.headerok = 0;
    // The index plus 3 is the version: "v400" at index 1 gives 4, the first for which load_blocks
    // reads periodic images and boundary ids.
    for (int v = 0; v < 4; ++v)
      if (word == kVersions[v]) x.version = static_cast<int16_t>(v + 3), x.headerok = 1;
  }
  if (!x.headerok) xfer_err(x);
  if (x.meshwanted && x.version <= 3) item_error(x, "Transfer File written without mesh data");
  // Leaves the header line; the next call skips the title without looking at it.
  rest_of_line(x);
  rest_of_line(x);  // the title

  bstring key;
  int32_t n = tag_line(x, key);
  if (key != "DIMENSIONS" || n < 1 || n > 3) xfer_err(x);
  for (int i = 1; i <= n; ++i)
    if (next_token(x) != btoken::kIdent) xfer_err(x);
  x.ndims = static_cast<int16_t>(n);

  int32_t b = tag_line(x, key);
  // The range of b is tested before it indexes basisinfo. The basis must also have the dimension
  // just read, so a triangle basis in a 3-D file is refused.
  if (key != "BASIS" || b < 1 || b >= kNodalBases || basisinfo.dim[b] != n) xfer_err(x);
  int32_t k = tag_line(x, key);
  if (key != "DOF" || k != basisinfo.nodes[b]) xfer_err(x);
  if (!x.xmesh) Thrower::internal_error("TRANSFER record without a mesh");
  x.xmesh->set_basis(b);
  x.xmesh->coord_dim = n;

  // Optional TIME and DELTAT, each "name = number".
  const char* const kTimes[2] = {"TIME", "DELTAT"};
  for (int which = 0; which < 2; ++which) {
    // The VARIABLES heading starts with its count, so a token that is no identifier means there is
    // no time entry here; it is handed back for tag_line.
    if (next_token(x) != btoken::kIdent) {
      t.untoken();
      continue;
    }
    if (t.token.casecompare(kTimes[which]) != 0) continue;
    if (next_token(x) != btoken::kChar || t.ch != '=') item_error(x, "Bad Transfer Item");
    double v = load_num(x);
    if (which == 0) {
      x.time = v;
      // The value is stored either way, but it counts as given only when the statement asked for
      // the time.
      x.timegiven = x.timewanted;
    } else {
      x.deltat = v;
      x.deltatgiven = x.timewanted;
    }
  }

  int32_t v = tag_line(x, key);
  if (key != "VARIABLES") xfer_err(x);
  for (int32_t i = 1; i <= v; ++i) {
    bstring name;
    load_string(x, name);
    // Row i of varvalues goes with entry i of varnodal. A variable written "name = number" holds
    // that one value and is marked 0; a nodal one stays empty here and gets one value per node in
    // load_nodes.
    dvector& values = append_row(x.varvalues);
    if (next_token(x) == btoken::kChar && t.ch == '=') {
      values.push(load_num(x));
      x.varnodal.push(0);
    } else {
      t.untoken();
      x.varnodal.push(1);
    }
  }

  // One heading is always read ahead. Each optional section tests the key and, if it matches,
  // reads the heading after it, so sections may be left out but not reordered: one out of place
  // reaches load_blocks, which accepts only NODES while the count is above 0.
  int32_t count = tag_line(x, key);
  if (key == "JOINTS") {
    load_items(x, count, 4, true, false, x.xjoints, nullptr, 1, 0);
    count = tag_line(x, key);
  }
  if (key == "EDGES") {
    load_items(x, count, 9, true, true, x.xedges, &x.edgenames, 4, 9);
    count = tag_line(x, key);
  }
  if (key == "FACES") {
    load_items(x, count, 8, true, true, x.xfaces, &x.facenames, 4, 8);
    count = tag_line(x, key);
  }
  if (key == "REGIONS") {
    load_items(x, count, 5, false, true, x.xregions, &x.regionnames, 0, 0);
    count = tag_line(x, key);
  }
  // Taken after the first block's heading was read, so datapos lies behind that heading.
  file_of(x).locate(m.datapos);
  load_blocks(x, filepos, m, count, key);
}

}  // namespace transfer
