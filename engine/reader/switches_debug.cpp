// DEBUG, PRINT and DELETE lists: trace switches by name, print switches, and the files
// to remove when the run page closes.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/select_names.h"
#include "engine/reader/switches.h"
#include "engine/record/pdeowner.h"
#include "engine/record/program_switches.h"
#include "engine/record/run_settings.h"

using namespace rdsupport;

namespace {

// Turns the names in DEBUG, PRINT and DELETE lists into stored state: bytes of the problem record,
// the program-wide switches, the parser's own trace, or an entry in the run's delete list.
// setdbident leaves the name in p.item_name, and setdebug, setdebugint and setprint read it from
// there, so it has to run before them. Both DEBUG forms end in dbsetter, which tries the record
// table, then the program table, then the names coded by hand. debug_names walks the same tables,
// so a new row is both accepted and listed.
struct record_switch {
  const char* name;
  // A pointer to member rather than an address, so one constant table serves whichever record
  // dbsetter applies it to.
  uint8_t pderec::*member;
};

const record_switch kRecordSwitches[] = {
    {"BUILDEQ", &pderec::DEBUG_BUILDEQ},   {"COUPLING", &pderec::DEBUG_COUPLING},
    {"EIGEN", &pderec::DEBUG_EIGEN},       {"FEAT", &pderec::DEBUG_FEAT},
    {"HISTORY", &pderec::DEBUG_HISTORY},   {"IMPORTER", &pderec::DEBUG_IMPORTER},
    {"INIT", &pderec::DEBUG_INIT},         {"LAYERS", &pderec::DEBUG_LAYERS},
    {"MAP", &pderec::DEBUG_MAP},           {"MEASURE", &pderec::DEBUG_MEASURE},
    {"MESH", &pderec::DEBUG_MESH},         {"MODES", &pderec::DEBUG_MODES},
    {"MOVING", &pderec::DEBUG_MOVING},     {"MXMODES", &pderec::DEBUG_MXMODES},
    {"READ", &pderec::DEBUG_READ},         {"SIDEWALLS", &pderec::DEBUG_SIDEWALLS},
    {"SOLVE", &pderec::DEBUG_SOLVE},       {"TIMEDEP", &pderec::DEBUG_TIMEDEP},
    {"UPWIND", &pderec::DEBUG_UPWIND},
};

// Program-wide switches by name: a group of `count` bytes, or one integer.
struct program_switch {
  const char* name;
  // A row fills either bytes and count or whole. The unused side is null with a count of 0, which
  // lets dbsetter run both stores without asking which kind of row it has.
  relaxed<uint8_t>* bytes;
  int count;
  relaxed<int32_t>* whole;
};

// EXPORTER shares a byte with EXPORT, and XFER with TRANSFER. The first match ends the search and
// kRecordSwitches is searched earlier, so a name repeated from there would never be reached here.
const program_switch kProgramSwitches[] = {
    {"DOMAIN", &program_switches.DOMAIN, 1, nullptr},
    {"DRAWING", &program_switches.DRAWING, 1, nullptr},
    {"DRAWLIST", &program_switches.DRAWLIST, 1, nullptr},
    {"FINDER", &program_switches.FINDER, 1, nullptr},
    {"JOINTS", &program_switches.JOINTS, 1, nullptr},
    {"LOADING", &program_switches.LOADING, 1, nullptr},
    {"LOCATOR", &program_switches.LOCATOR, 1, nullptr},
    {"PLAYLIST", &program_switches.PLAYLIST, 1, nullptr},
    {"PLOTFRAME", &program_switches.PLOTFRAME, 1, nullptr},
    {"REFINE", &program_switches.REFINE, 1, nullptr},
    {"RELAX", &program_switches.RELAX, 1, nullptr},
    {"SPARSECG", &program_switches.SPARSECG, 1, nullptr},
    {"SPARSEMX", &program_switches.SPARSEMX, 1, nullptr},
    {"SYMTAB", &program_switches.SYMTAB, 1, nullptr},
    {"TABLE", &program_switches.TABLE, 1, nullptr},
    {"TREEMODS", &program_switches.TREEMODS, 1, nullptr},
    {"TREEVAL", &program_switches.TREEVAL, 1, nullptr},
    {"EXPORT", &program_switches.EXPORT, 1, nullptr},
    {"EXPORTER", &program_switches.EXPORT, 1, nullptr},
    {"TRANSFER", &program_switches.TRANSFER, 1, nullptr},
    {"XFER", &program_switches.TRANSFER, 1, nullptr},
    {"EDGES", program_switches.EDGES, 3, nullptr},
    {"FITTING", program_switches.FITTING, 2, nullptr},
    {"FORMULAS", program_switches.FORMULAS, 9, nullptr},
    {"GRID", program_switches.GRID, 4, nullptr},
    {"GRID3", program_switches.GRID3, 2, nullptr},
    {"PLOT", program_switches.PLOT, 4, nullptr},
    {"TEXTIN", program_switches.TEXTIN, 2, nullptr},
    {"TREES", program_switches.TREES, 4, nullptr},
    {"SHOWADVANCE", nullptr, 0, &program_switches.SHOWADVANCE},
    {"SHOWENCROACH", nullptr, 0, &program_switches.SHOWENCROACH},
    {"SHOWFACE", nullptr, 0, &program_switches.SHOWFACE},
    {"SHOWMERGE", nullptr, 0, &program_switches.SHOWMERGE},
    {"SHOWRECONNECT", nullptr, 0, &program_switches.SHOWRECONNECT},
    {"SHOWREGION", nullptr, 0, &program_switches.SHOWREGION},
    {"SHOWREJECT", nullptr, 0, &program_switches.SHOWREJECT},
    {"SHOWRELAX", nullptr, 0, &program_switches.SHOWRELAX},
    {"SHOWSPLITS", nullptr, 0, &program_switches.SHOWSPLITS},
    {"SHOWVERTEX", nullptr, 0, &program_switches.SHOWVERTEX},
    {"SHOWVERTEX2", nullptr, 0, &program_switches.SHOWVERTEX2},
};

// DEBUG names set one by one in dbsetter, and the PRINT names of setprint.
const char* const kDebugSpecials[] = {"DIVTRAP", "PARSER", "LINKCHECK", "LINKMOVIE", "LINKHALT"};
// setprint picks the flag by position, index 0 for MATRIX and 1 for GRID, so the order matters. A
// name added here is listed by print_names but needs its own branch in setprint.
const char* const kPrintNames[] = {"MATRIX", "GRID"};

bool is(const bstring& name, const char* want) { return name.compare(want) == 0; }

// The extension of the script being read, lower case.
bstring script_extension(parse_pde& p) {
  bstring ext;
  // The list is read from index 1, which is why a count of 1 is enough. Without a script the
  // result stays empty and setdelete skips its comparison.
  if (p.files.count < 1 || !p.files.files[1]) return ext;
  const char* path = p.files.files[1]->name.c_str();
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '/');
  // A dot counts only after the last slash: /runs.d/beam has no extension, while /runs.d/beam.PDE
  // gives pde.
  if (dot && (!slash || dot > slash)) ext.assign(dot + 1);
  ext.lower();
  return ext;
}

}  // namespace

namespace switches {

void dbsetter(parse_pde& p, const bstring& name, int value, const textlocator& where) {
  TRACE("switches::dbsetter");
  pderec& r = problem(p);
  // Byte switches keep the low 8 bits, so 257 is stored as 1, while the integer switches below
  // take the value whole.
  const uint8_t low = static_cast<uint8_t>(value & 0xFF);
  for (const record_switch& s : kRecordSwitches)
    if (is(name, s.name)) {
      r.*s.member = low;
      return;
    }
  for (const program_switch& s : kProgramSwitches)
    if (is(name, s.name)) {
      // Every byte of a group gets the same value: GRID with 2 writes 2 into all four of its
      // bytes.
      for (int i = 0; i < s.count; ++i) s.bytes[i] = low;
      if (s.whole) *s.whole = value;
      return;
    }
  if (is(name, "DIVTRAP")) {
    r.divtrap = low != 0;
  } else if (is(name, "PARSER")) {
    // PARSER has two homes, the trace of this parser and the program-wide switch, and both must
    // change together.
    p.trace = low;
    program_switches.PARSER = low;
  } else if (is(name, "LINKCHECK")) {
    program_switches.LINKCHECK = low != 0;
  } else if (is(name, "LINKMOVIE")) {
    program_switches.LINKMOVIE = 1;
  } else if (is(name, "LINKHALT")) {
    program_switches.LINKHALT = 1;
  } else {
    // The error text does not carry the name, so the name is printed before the error is raised.
    std::fprintf(thread_out(), "BAD DEBUG: %s\n", name.c_str());
    Thrower::parse_error(where, "BAD DEBUG FLAG");
  }
}

void setdbident(parse_pde& p, parsevalue* v, int) {
  TRACE("switches::setdbident");
  // The symbol entry's name is preferred; the token's own text serves when there is no entry.
  p.item_name.assign(v[0].entry ? v[0].entry->name : v[0].text);
}

void setdebug(parse_pde& p, parsevalue* v, int) {
  TRACE("switches::setdebug");
  dbsetter(p, p.item_name, 1, v[1].loc);
}

void setdebugint(parse_pde& p, parsevalue* v, int) {
  TRACE("switches::setdebugint");
  // The value sits in v[3]; v[1] only gives the place for an error message.
  dbsetter(p, p.item_name, v[3].integer, v[1].loc);
}

std::vector<std::string> debug_names() {
  std::vector<std::string> out;
  for (const record_switch& s : kRecordSwitches) out.push_back(s.name);
  for (const program_switch& s : kProgramSwitches) out.push_back(s.name);
  // Nothing ties kDebugSpecials to the branches of dbsetter, so the two have to be kept in step by
  // hand.
  for (const char* s : kDebugSpecials) out.push_back(s);
  return out;
}

std::vector<std::string> print_names() { return {std::begin(kPrintNames), std::end(kPrintNames)}; }

// An unknown PRINT name is only reported on the thread's output, whereas an unknown DEBUG name is
// a parse error.
void setprint(parse_pde& p, parsevalue*, int) {
  TRACE("switches::setprint");
  pderec& r = problem(p);
  if (is(p.item_name, kPrintNames[0]))
    r.PRINT_MATRIX = 1;
  else if (is(p.item_name, kPrintNames[1]))
    r.PRINT_GRID = 1;
  else
    std::fprintf(thread_out(), "BAD PRINT: %s\n", p.item_name.c_str());
}

void setdelete(parse_pde& p, parsevalue* v, int) {
  TRACE("switches::setdelete");
  bstring entry(v[1].entry ? v[1].entry->name : v[1].text);
  entry.lower();
  // The entry names a file beside the script by its extension: never the script.
  bstring own = script_extension(p);
  // Both sides are lower case by now, so for beam.pde DELETE(PDE) is refused just as DELETE(pde)
  // is.
  if (!own.empty() && entry.compare(own) == 0) fail(v[1], "DELETE would remove the script itself");
  pderec& r = problem(p);
  // With no owner or no settings there is no list to add to, and the entry is dropped without a
  // message.
  if (run_settings* s = r.owner ? r.owner->settings() : nullptr) s->delete_list.append(entry);
}

}  // namespace switches
