// SELECT: on/off switches, three-state choices, integer and real settings and the
// selectors with effects of their own, by name.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "drawing/palette.h"
#include "engine/domain/domain.h"
#include "engine/reader/near_names.h"
#include "engine/reader/pde_symbols.h"
#include "engine/reader/rdexpr.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/select_names.h"
#include "engine/reader/switches.h"
#include "engine/reader/truncate.h"
#include "engine/record/meshview.h"
#include "engine/record/pdeowner.h"
#include "engine/record/program_switches.h"
#include "engine/record/run_settings.h"

using namespace rdsupport;

namespace {

// Stores SELECT items by name, in the problem record or in the domain, mesh, run settings and
// program switches. On/off items go through selectbool and numbers through selectvalue; each tries
// the member tables first and then a chain of names with effects of their own. Error limits leave
// this path for rdexpr::define, because they are definitions and not plain numbers. A name that
// nothing takes ends in undefined, which raises the error with a hint. select_names reads the same
// tables together with kSpecials, so the user's guide and the hints follow what the tables accept.
template <class Member>
struct row {
  const char* name;
  Member pderec::*member;
};

// A name may also take a number: SCALING, FIXDT and SMOOTHINIT stand here for their ON/OFF form
// and have a setter each in selectvalue. A row here covers the on/off form alone.
const row<uint8_t> kSwitches[] = {
    {"AUTOHIST", &pderec::AUTOHIST},       {"AUTOSTAGE", &pderec::AUTOSTAGE},
    {"BANDMIN", &pderec::BANDMIN},         {"BLINDINTEGRALS", &pderec::BLINDINTEGRALS},
    {"BREAKS", &pderec::BREAKS},           {"BUSYMON", &pderec::BUSYMON},
    {"CDFDOUBLE", &pderec::CDFDOUBLE},     {"CDFEXTEND", &pderec::CDFEXTEND},
    {"CHECK_SS", &pderec::CHECK_SS},       {"COUPLEVBC", &pderec::COUPLEVBC},
    {"CSE", &pderec::CSE},                 {"DENSE", &pderec::DENSE},
    {"DIRECT", &pderec::DIRECT},           {"DODD", &pderec::DODD},
    {"EISPACK", &pderec::EISPACK},         {"FIRSTPARTS", &pderec::FIRSTPARTS},
    {"FIXDT", &pderec::FIXDT},             {"FORCEREGRID", &pderec::FORCEREGRID},
    {"FORWARD_MATRIX", &pderec::FORWARD_MATRIX}, {"FORWARD_SEQUENCE", &pderec::FORWARD_SEQUENCE},
    {"FULLERR", &pderec::FULLERR},         {"GALERKIN1", &pderec::GALERKIN1},
    {"GHOST_BOUNDARIES", &pderec::GHOST_BOUNDARIES}, {"HARDMONITOR", &pderec::HARDMONITOR},
    {"MERGE", &pderec::MERGE},             {"MIDPUSH", &pderec::MIDPUSH},
    {"MOVEJAC", &pderec::MOVEJAC},         {"MOVING", &pderec::MOVING},
    {"NBCMEASURE", &pderec::NBCMEASURE},   {"NONLINEAR", &pderec::NONLINEAR},
    {"NOTAGS", &pderec::NOTAGS},           {"NOTIFY_DONE", &pderec::NOTIFY_DONE},
    {"NOTIPS", &pderec::NOTIPS},           {"NRUPFIT", &pderec::NRUPFIT},
    {"PAINTED", &pderec::PAINTED},         {"PAINTGRID", &pderec::PAINTGRID},
    {"PAINTREGIONS", &pderec::PAINTREGIONS}, {"PAUSEPLOTS", &pderec::PAUSEPLOTS},
    {"PLOTINTEGRATE", &pderec::PLOTINTEGRATE}, {"POINTEQS", &pderec::POINTEQS},
    {"POINTERRS", &pderec::POINTERRS},     {"PRINTMERGE", &pderec::PRINTMERGE},
    {"PROXIMITY", &pderec::PROXIMITY},     {"REGRID", &pderec::REGRID},
    {"REGULAR_MESH", &pderec::REGULAR_MESH}, {"REINITIALIZE", &pderec::REINITIALIZE},
    {"RELAX", &pderec::RELAX},             {"REMATRIX", &pderec::REMATRIX},
    {"REORDER", &pderec::REORDER},         {"RMSERROR", &pderec::RMSERROR},
    {"ROLLTABLE", &pderec::ROLLTABLE},     {"SCALING", &pderec::SCALING},
    {"SHEETLINKS", &pderec::SHEETLINKS},   {"SMOOTHINIT", &pderec::SMOOTHINIT},
    {"SS_TIMECHECK", &pderec::SS_TIMECHECK}, {"STAGEGRID", &pderec::STAGEGRID},
    {"STAGGER", &pderec::STAGGER},         {"SURFPLOTS", &pderec::SURFPLOTS},
    {"SURFTAGS", &pderec::SURFTAGS},       {"THERMAL_COLORS", &pderec::THERMAL_COLORS},
    {"TMOVEJ", &pderec::TMOVEJ},           {"TRIGINIT", &pderec::TRIGINIT},
    {"UPWIND", &pderec::UPWIND},           {"ZCURVATURE", &pderec::ZCURVATURE},
};

// Stored as the opposite of the value.
const row<uint8_t> kInverted[] = {
    {"SQERROR1", &pderec::GALERKIN1},         {"PAINTMATERIALS", &pderec::PAINTREGIONS},
    {"SPECTRAL_COLORS", &pderec::THERMAL_COLORS}, {"NOMINMAX", &pderec::MINMAX},
    {"NONSYMMETRIC", &pderec::SYMMETRIC},
};

// Three-state choices: ON 2, OFF 1.
const row<uint8_t> kChoices[] = {
    {"PRECONDITION", &pderec::PRECONDITION}, {"ATAPRECON", &pderec::ATAPRECON},
    {"ILUPRECON", &pderec::ILUPRECON},       {"BIPRECON", &pderec::BIPRECON},
    {"DIPRECON", &pderec::DIPRECON},         {"ICCG", &pderec::ICCG},
    {"FILL_LU", &pderec::FILL_LU},           {"LSQR", &pderec::LSQR},
    {"LANCZOS", &pderec::LANCZOS},           {"BICGSTAB", &pderec::BICGSTAB},
    {"ORTHOMIN", &pderec::ORTHOMIN},         {"PCG", &pderec::PCG},
    {"VANDENBERG", &pderec::VANDENBERG},     {"CURVATURE_ERROR", &pderec::CURVATURE_ERROR},
    {"GALERKIN_ERROR", &pderec::GALERKIN_ERROR}, {"CENTER_ERROR", &pderec::CENTER_ERROR},
    {"SQUEEZE", &pderec::SQUEEZE},
};

// NEWTON and NRUPDATE share one member, so the later of the two in a script wins. A row gets no
// range check by being here; limits apply only to names that check_bounds knows.
const row<int32_t> kIntegers[] = {
    {"NGRID", &pderec::NGRID},           {"NGRIDX", &pderec::NGRIDX},
    {"NGRIDY", &pderec::NGRIDY},         {"NGRIDZ", &pderec::NGRIDZ},
    {"ITERATE", &pderec::ITERATE},       {"NEWTON", &pderec::NEWTON},
    {"NRUPDATE", &pderec::NEWTON},       {"LINUPDATE", &pderec::LINUPDATE},
    {"TORDER", &pderec::TORDER},         {"TPOWER", &pderec::TPOWER},
    {"ORDER", &pderec::ORDER},           {"ENORM", &pderec::ENORM},
    {"RESOLVE_CURVATURE", &pderec::RESOLVE_CURVATURE}, {"AREA_CUTOFF", &pderec::AREA_CUTOFF},
    {"GRIDLIMIT", &pderec::GRIDLIMIT},   {"INITGRIDLIMIT", &pderec::INITGRIDLIMIT},
    {"HISTORY_LIMIT", &pderec::HISTORY_LIMIT}, {"DEADTIME", &pderec::DEADTIME},
    {"OPTION", &pderec::OPTION},         {"SUBSPACE", &pderec::SUBSPACE},
    {"RELAX2", &pderec::RELAX2},         {"RELAX3", &pderec::RELAX3},
    {"CONTOURS", &pderec::CONTOURS},     {"CONTOURGRID", &pderec::CONTOURGRID},
    {"SURFACEGRID", &pderec::SURFACEGRID}, {"VECTORGRID", &pderec::VECTORGRID},
    {"ELEVATIONGRID", &pderec::ELEVATIONGRID}, {"EXPORTGRID", &pderec::EXPORTGRID},
    {"CDFGRID", &pderec::CDFGRID},       {"COLORCYCLE", &pderec::COLORCYCLE},
    {"LOGLIMIT", &pderec::LOGLIMIT},     {"PENWIDTH", &pderec::PENWIDTH},
    {"STATUS_WINDOW", &pderec::STATUS_WINDOW},
};

// These take the value as read, without the conversion to an integer. GROFAC and GROW2 are two
// names for one member, so a limit on one has to be set for the other as well, as kNotNegative
// does.
const row<double> kReals[] = {
    {"ASPECT", &pderec::ASPECT},         {"BEND_FRACTION", &pderec::BEND_FRACTION},
    {"CHANGECLAMP", &pderec::CHANGECLAMP}, {"CHANGELIM", &pderec::CHANGELIM},
    {"CONTROL2", &pderec::CONTROL2},     {"CURVATURE", &pderec::CURVATURE},
    {"CURVEFACTOR", &pderec::CURVEFACTOR}, {"DEADSHARE", &pderec::DEADSHARE},
    {"DEGRADECG", &pderec::DEGRADECG},   {"STARTTIME", &pderec::STARTTIME},
    {"ENDTIME", &pderec::ENDTIME},       {"ERRFAC", &pderec::ERRFAC},
    {"ERR2", &pderec::ERR2},             {"GRIDARC", &pderec::GRIDARC},
    {"GROFAC", &pderec::GROFAC},         {"GROW2", &pderec::GROFAC},
    {"GROW3", &pderec::GROW3},           {"HYSTERESIS", &pderec::HYSTERESIS},
    {"HISTORY_WINDOW", &pderec::HISTORY_WINDOW}, {"MERGERR", &pderec::MERGERR},
    {"MIN_FEATURE", &pderec::MIN_FEATURE}, {"NRMINSTEP", &pderec::NRMINSTEP},
    {"NRSLOPE", &pderec::NRSLOPE},       {"OVERSHOOT", &pderec::OVERSHOOT},
    {"OVERSPLIT", &pderec::OVERSPLIT},   {"SIZECHANGE", &pderec::SIZECHANGE},
    {"TGROWTH", &pderec::TGROWTH},       {"UPFACTOR", &pderec::UPFACTOR},
};

// Returns the address of the member inside this very record, so the caller tests for a match and
// stores through the same pointer. Null means the name is not in this table and the next one
// should be tried. The member type is deduced from the rows, which keeps a byte from being written
// through an integer pointer.
template <class Member, size_t N>
Member* find(pderec& r, const row<Member> (&rows)[N], const char* name) {
  for (const row<Member>& x : rows)
    if (std::strcmp(x.name, name) == 0) return &(r.*x.member);
  return nullptr;
}

bool is(const char* name, const char* want) { return std::strcmp(name, want) == 0; }

// The name of a selector item; a value without an entry is the reader's own fault.
const char* selector_name(const parsevalue& v, const char* fault) {
  // Callers rely on a non-null name from here on. The result points into the entry's own text and
  // is not a copy.
  if (!v.entry) Thrower::internal_error(fault);
  return v.entry->name.c_str();
}

// A misspelled name is repeated with the SELECT name nearest to it, when one is near.
[[noreturn]] void undefined(const pderec& r, const parsevalue& v) {
  const char* name = v.entry ? v.entry->name.c_str() : "";
  std::fprintf(thread_out(), "BAD SELECT: %s\n", name);
  std::vector<std::string> known;
  // Only names and forms are used from this list, so it does not matter that the record may
  // already hold values set earlier in the section.
  for (const switches::select_name& n : switches::select_names(r)) {
    // A name of the table in a form it does not take (XERRLIM 1e-3): its own form, not
    // another name, is what the user needs.
    if (n.name == name)
      Thrower::parse_error(v.loc, "Undefined SELECTOR", format_text("\n%s is written %s", name, n.form.c_str()).c_str());
    known.push_back(n.name);
  }
  // The pointers are taken only after known is complete. Taken inside the loop above, they could
  // dangle as soon as the vector grew and moved its strings.
  std::vector<const char*> names;
  for (const std::string& n : known) names.push_back(n.c_str());
  // A null result means no name is close enough, and the plain message below is used instead.
  if (const char* near = nearest_name(name, names))
    Thrower::parse_error(v.loc, "Undefined SELECTOR", format_text("\n%s: did you mean %s?", name, near).c_str());
  fail(v, "Undefined SELECTOR");
}

// Selectors the run can only use within these bounds (the orders of its bases and
// of its time integration, the power of two of its error norms, and the modes that
// a vector can hold with the 8 more vectors of their subspace; a text size n gives the
// sizes n and n + 7, and a plot's text command keeps a size and a font number in a byte
// each: a larger one came back as another size, or overflowed).
struct bounded {
  const char* name;
  int low, high;
};
// TEXTSIZE stops at 248 because its second size is n + 7, and 248 + 7 = 255 is the largest value a
// byte holds.
constexpr bounded kBounded[] = {{"ORDER", 1, 3},   {"TORDER", 1, 3},    {"ENORM", 0, 4},
                                {"MODES", 0, vector_support::kMaxCapacity - 8},
                                {"TEXTSIZE", 0, 248}, {"FONT", 0, 255}};

// The mesh's cell ratios: a negative one made negative cell sizes, which the mesher
// met as an internal error or as a mesh past NODELIMIT.
const char* const kNotNegative[] = {"ASPECT", "GROFAC", "GROW2", "GROW3"};

// A stage count past the limit was cut to 2147483647 stages and run (1e10), and a
// negative one was run as no staging at all.
constexpr double kMaxStages = parse_pde::kMaxStages;

// The plot grid densities: a plot's geometry holds a 16-bit count, so a larger one
// was cut to 32767 without a word (a surface of a billion points), as POINTS refuses.
const char* const kPlotGrids[] = {"CONTOURGRID", "SURFACEGRID", "VECTORGRID", "ELEVATIONGRID", "CDFGRID"};

// Works on the value as a double, before selectvalue converts it, so that fractions and huge
// numbers can still be seen. Tests of the form !(x >= low) are deliberate in effect: a NaN fails
// every comparison and is therefore refused, where x < low would let it through. A name found in
// none of the lists passes unchecked.
void check_bounds(const parsevalue& v, const char* name, double x) {
  // The floor test refuses fractions inside the range: ORDER 2.5 lies between 1 and 3 but its
  // floor is 2, so it fails, while 2 passes.
  for (const bounded& b : kBounded)
    if (is(name, b.name) && !(x >= b.low && x <= b.high && x == std::floor(x)))
      fail(v, format_text("SELECT %s value out of range (%g): %d to %d", name, x, b.low, b.high).c_str());
  // Zero is accepted. Both GROFAC and GROW2 are listed, since either name writes the same member.
  for (const char* ratio : kNotNegative)
    if (is(name, ratio) && !(x >= 0))
      fail(v, format_text("SELECT %s value out of range (%g): it must be at least 0", name, x).c_str());
  // The run refuses a negative NGRID as it starts; one past the whole numbers is refused
  // here, before it is cut to one: the run said -3e9 as -2147483648.
  if (is(name, "NGRID") && x < INT32_MIN)
    fail(v, format_text("SELECT NGRID value out of range (%g): it must be at least 0", x).c_str());
  // Checked before the conversion, and apart from the test in selectvalue that compares the count
  // with staged definitions already read.
  if (is(name, "STAGES") && !(x >= 0 && x <= kMaxStages))
    fail(v, format_text("SELECT STAGES value out of range (%g): 0 to %g", x, kMaxStages).c_str());
  // The upper bound is 32768, not included, because the fraction is cut afterwards: 32767.9 passes
  // and is stored as 32767, and 32768 is refused.
  for (const char* grid : kPlotGrids)
    if (is(name, grid) && !(x >= 0 && x < INT16_MAX + 1.0))
      fail(v, format_text("SELECT %s value out of range (%g): 0 to %d", name, x, static_cast<int>(INT16_MAX)).c_str());
}

bool is_error_limit(const char* name) { return is(name, "ERRLIM") || is(name, "XERRLIM") || is(name, "TERRLIM"); }

// Null when the record has no owner or the owner has no settings. Callers test for it and then
// leave the selector without effect.
run_settings* thread_settings(pderec& r) { return r.owner ? r.owner->settings() : nullptr; }

// Keeps the low 8 bits: 257 becomes 1 and -1 becomes 255.
uint8_t low_byte(int n) { return static_cast<uint8_t>(n & 0xFF); }

// The selectors of the domain, the mesh, the run thread and the program; false for
// a name that is none of them.
bool other_value(parse_pde& p, const char* name, double x, int n) {
  // Takes both forms of the number, x for distances and fractions and n for counts and flags, so
  // each branch stores the one that suits its target.
  pderec& r = problem(p);
  ::domain* d = p.current_domain;
  if (is(name, "FEATURE_INDUCTION")) {
    // Without a current domain the item is accepted and nothing is stored. The name is still
    // known, so the function returns true and no error follows; the distances below work the same
    // way.
    if (d) d->feature_induction = n;
  } else if (is(name, "FUZZDIST")) {
    if (d) d->bounds.fuzz = x;
  } else if (is(name, "MERGEDIST")) {
    // Sets the general distance and all three axes, so order matters. MERGEDIST = 1e-6 followed by
    // XMERGEDIST = 1e-4 leaves y and z at 1e-6; the other way round, x is overwritten too.
    if (d) d->bounds.mergedist = d->bounds.xmergedist = d->bounds.ymergedist = d->bounds.zmergedist = x;
  } else if (is(name, "XMERGEDIST")) {
    if (d) d->bounds.xmergedist = x;
  } else if (is(name, "YMERGEDIST")) {
    if (d) d->bounds.ymergedist = x;
  } else if (is(name, "ZMERGEDIST")) {
    if (d) d->bounds.zmergedist = x;
  } else if (is(name, "THREADS")) {
    // A pool needs at least one worker.
    if (run_settings* s = thread_settings(r)) s->workers = n < 1 ? 1 : n;
  } else if (is(name, "RANDOM_SEED")) {
    // The cast wraps a negative seed instead of refusing it: -1 seeds with 4294967295.
    if (run_settings* s = thread_settings(r)) s->random.seed(static_cast<uint32_t>(n));
  } else if (is(name, "RECONNECT")) {
    // From here on the targets are program-wide and not part of the problem record, so a value set
    // by one script is not tied to that script's record.
    program_switches.RECONNECT = low_byte(n);
  } else if (is(name, "RESTART")) {
    program_switches.RESTART = n;
  } else if (is(name, "EXCLUDERANGE")) {
    program_switches.EXCLUDERANGE = x;
  } else if (is(name, "COSWINDOW")) {
    program_switches.COSWINDOW = x;
  } else {
    // selectvalue turns this into the Undefined SELECTOR error, so a new name needs a branch above
    // and not just a row in kSpecials.
    return false;
  }
  return true;
}

}  // namespace

namespace switches {

void startselect(parse_pde& p, parsevalue*, int) {
  TRACE("switches::startselect");
  p.section = parse_pde::kSelectSection;
}

void selector(parse_pde& p, parsevalue* v, int n) {
  TRACE("switches::selector");
  // n counts the values in v. Above 2, ON or OFF followed the name and its value is in v[2];
  // otherwise the name stands bare, which means ON.
  selectbool(p, v[1], n > 2 ? v[2].integer : 1);
}

void selectmerge(parse_pde& p, parsevalue* v, int) {
  TRACE("switches::selectmerge");
  // MERGE has a grammar form of its own, but this is the same member that its row in kSwitches
  // writes.
  problem(p).MERGE = v[2].integer ? 1 : 0;
}

// Tries kSwitches, then kInverted, then kChoices, and only then the single names. The first match
// wins, so a name put in two of the tables would reach only the earlier one.
void selectbool(parse_pde& p, parsevalue& v, int on) {
  TRACE("switches::selectbool");
  pderec& r = problem(p);
  const char* name = selector_name(v, "BAD SELECT ITEM");
  // Any non-zero value becomes 1, which the inverted rows depend on when they store the opposite.
  uint8_t flag = on ? 1 : 0;
  if (uint8_t* s = find(r, kSwitches, name)) {
    *s = flag;
  } else if (uint8_t* s = find(r, kInverted, name)) {
    *s = flag ? 0 : 1;
  } else if (uint8_t* s = find(r, kChoices, name)) {
    *s = on ? pderec::choice_on : pderec::choice_off;
  } else if (is(name, "NOPRECON")) {
    r.PRECONDITION = pderec::choice_off;
  } else if (is(name, "CURVEGRID") || is(name, "CURVEALL") || is(name, "SUBSPLITS")) {
    // The record may have no mesh. The names are then accepted without effect, and do not fall
    // through to the undefined error.
    if (r.mesh) {
      if (is(name, "CURVEGRID")) r.mesh->CURVEGRID = flag;
      if (is(name, "CURVEALL")) r.mesh->CURVEALL = flag;
      if (is(name, "SUBSPLITS")) r.mesh->set_subsplits(flag != 0);
    }
  } else if (is(name, "DONTCOMPRESS")) {
    program_switches.DONTCOMPRESS = flag;
  } else if (is(name, "RENUMBER_FINDER")) {
    program_switches.RENUMBER_FINDER = flag;
  } else if (is(name, "CUBIC")) {
    // CUBIC and QUADRATIC write the same member as ORDER = n, so the last of the three in the
    // section decides.
    r.ORDER = 3;
  } else if (is(name, "QUADRATIC")) {
    r.ORDER = 2;
  } else if (is(name, "MONO") || is(name, "GRAY")) {
    r.color_mode = 1;
  } else if (is(name, "BLACK")) {
    // BLACK is mode 2. Its OFF goes back to 0 whatever the mode was, so it also cancels an earlier
    // MONO or GRAY.
    r.color_mode = flag ? 2 : 0;
  } else if (is(name, "PREFER_SPEED")) {
    r.prefer_speed();
  } else if (is(name, "PREFER_STABILITY")) {
    r.prefer_stability();
  } else if (is(name, "FEATUREPLOT")) {
    // 255 is the stored value for OFF, the same one that NOFEATUREPLOT writes in selectvalue.
    r.FEATUREPLOT = flag ? palette::standard().gray50 : 255;
  } else if (is(name, "USEVOLJ")) {
    p.enable_name("VOLJ");
  } else {
    // A selector that needs a number also arrives here when it stands bare: for ORDER the message
    // says that it is written ORDER = n.
    undefined(r, v);
  }
}

// Checks the range, converts, and then looks through kIntegers, kReals, the single names and at
// last other_value. selectval and selectlit both end here, so a check added at this point covers
// the forms with and without an expression.
void selectvalue(parse_pde& p, parsevalue& v, double x) {
  TRACE("switches::selectvalue");
  pderec& r = problem(p);
  const char* name = selector_name(v, "BAD SELECT ITEM");
  // Has to come before the conversion and before any store: it needs the unconverted value, and a
  // refused value must leave the setting as it was.
  check_bounds(v, name, x);
  // Computed for every name, though the real settings go on using x. For an integer setting the
  // fraction is lost: HISTORY_LIMIT = 20.7 is stored as 20.
  int n = rdexpr::truncate_to<int32_t>(x);
  if (int32_t* s = find(r, kIntegers, name)) {
    *s = n;
    // Keeps the item's place in the script beside the value, as is done for SUBSPACE and MODES.
    if (is(name, "NGRID")) r.ngrid_loc = v.loc;
    if (is(name, "SUBSPACE")) r.subspace_loc = v.loc;
  } else if (double* s = find(r, kReals, name)) {
    *s = x;
    // The value in the record cannot show whether it came from the script or from the preset, so a
    // separate mark is kept.
    if (is(name, "ENDTIME")) p.to_time_given = 1;
  } else if (is(name, "STAGES")) {
    r.STAGES = n;
    // A count of 0 means nothing staged has been read yet, and any STAGES value passes. With a
    // staged count of 3, STAGES = 3 or 2 is accepted and 4 is an error.
    if (r.staged_count > 0 && n > r.staged_count) fail(v, "STAGE count conflicts with earlier definition");
  } else if (is(name, "NODELIMIT")) {
    // From here several settings go through a setter of the record and not a plain store, so
    // assigning the member directly would bypass whatever the setter does.
    r.set_nodelimit(n);
  } else if (is(name, "MODES")) {
    // Only a positive count asks for an eigenvalue problem, so MODES = 0 is still allowed in a
    // time-dependent one. The test precedes set_modes, which keeps a refused count out of the
    // record.
    if (n >= 1 && r.timedep) fail(v, "Eigenvalue Problems Cannot Be Time Dependent.");
    r.set_modes(n);
    r.modes_loc = v.loc;
    p.enable_name("LAMBDA");
    p.enable_name("MODE");
  } else if (is(name, "ICCG")) {
    // ICCG and ILUPRECON are also rows of kChoices, but that table serves ON and OFF only; a
    // number has to take this way.
    r.set_iccg(n);
  } else if (is(name, "ILUPRECON")) {
    r.set_iluprecon(n);
  } else if (is(name, "BANDLU")) {
    r.set_bandlu(n);
  } else if (is(name, "SCALING")) {
    r.set_scaling(n);
  } else if (is(name, "FIXDT")) {
    r.set_fixdt(x);
  } else if (is(name, "SMOOTHINIT")) {
    r.set_smoothinit(x);
  } else if (is(name, "FEATUREPLOT")) {
    // Stores the number itself, cut to a byte, where the ON form in selectbool takes a gray from
    // the standard palette.
    r.FEATUREPLOT = low_byte(n);
  } else if (is(name, "NOFEATUREPLOT")) {
    r.FEATUREPLOT = 255;
  } else if (is(name, "TEXTSIZE")) {
    // TEXTSIZE = 10 sets the sizes 10 and 17. check_bounds has already made sure that the larger
    // one stays within 255.
    pdedat::set_textsize(&r, n, n + 7);
  } else if (is(name, "FONT")) {
    // Fonts are counted from 1 in the script and from 0 in the call: FONT = 1 passes 0, and FONT =
    // 0 passes -1.
    pdedat::allfonts(&r, n - 1);
  } else if (is(name, "USEVOLJ")) {
    p.enable_name("VOLJ");
  } else if (is(name, "TCENTER")) {
    // The name is kept so that an old script gets this explanation and not the message for an
    // unknown selector.
    fail(v, "TCENTER is no longer supported\nYour problem should run stably without it.");
  } else if (!other_value(p, name, x, n)) {
    // An on/off name given a number ends here too. REGRID = 1 is answered with the form REGRID
    // [ON/OFF], since the name is known but not as a value.
    undefined(r, v);
  }
}

void selectval(parse_pde& p, parsevalue* v, int) {
  TRACE("switches::selectval");
  const char* name = selector_name(v[1], "BAD SELECTITEM");
  // The error limits are definitions, so they may be any expression (staged ones too).
  if (v[1].symbol != pdesym::func_ident && is_error_limit(name)) {
    // Hands over the expression unevaluated. Passing it through constize, as below, would rule out
    // limits that are staged or not constant.
    rdexpr::define(p, v[1], v[3]);
    return;
  }
  // Every other selector stores a plain number at once, so its expression must reduce to a
  // constant here.
  selectvalue(p, v[1], rdexpr::constize(p, v[3]));
}

void selectlit(parse_pde& p, parsevalue* v, int) {
  TRACE("switches::selectlit");
  const char* name = selector_name(v[1], "BAD SELECT ITEM");
  // Only ERRLIM is taken as a definition in this form. XERRLIM 1e-3 goes on to selectvalue,
  // matches nothing there, and undefined answers that it is written XERRLIM = 1e-3.
  if (v[1].symbol != pdesym::func_ident && is(name, "ERRLIM")) {
    // A literal comes with a number and no expression, so it is wrapped in a tree before define is
    // called, just as the expression form supplies one.
    v[2].tree = new tree(v[2].number, v[2].loc);
    rdexpr::define(p, v[1], v[2]);
    return;
  }
  selectvalue(p, v[1], v[2].number);
}

void selectdt(parse_pde& p, parsevalue* v, int) {
  TRACE("switches::selectdt");
  // DELTAT does not pass through selectvalue, so a range rule added to check_bounds would not
  // reach it.
  problem(p).DELTAT = rdexpr::constize(p, v[3]);
}

void selectstring(parse_pde& p, parsevalue* v, int) {
  TRACE("switches::selectstring");
  const char* name = selector_name(v[1], "BAD SELECTITEM");
  // FONT is the only selector that takes a text. The error points at the text, v[2], and not at
  // the name.
  if (!is(name, "FONT")) fail(v[2], format_text("SELECT %s requires a number, not a text", name).c_str());
  // This call passes the font by name, where FONT = n in selectvalue passes a number.
  pdedat::allfonts(&problem(p), v[2].text.c_str());
}

void selectalias(parse_pde& p, parsevalue* v, int) {
  TRACE("switches::selectalias");
  pderec& r = problem(p);
  // v[3] holds the coordinate and v[5] the new name: ALIAS(X) = 'r' stores r in coord_alias[0]. An
  // empty or other name leaves alias null, and nothing is stored.
  const char* name = v[3].entry ? v[3].entry->name.c_str() : "";
  bstring* alias = is(name, "X")   ? &r.coord_alias[0]
                   : is(name, "Y") ? &r.coord_alias[1]
                   : is(name, "Z") ? &r.coord_alias[2]
                   : is(name, "T") ? &r.time_alias
                                   : nullptr;
  if (alias) alias->move(v[5].text);
}

void alignswitch(parse_pde& p, parsevalue*, int) {
  TRACE("switches::alignswitch");
  if (p.current_domain) p.current_domain->align_all = 1;
}

}  // namespace switches

namespace rdexpr {

// These leave the 1 or 0 that selector and selectmerge later read as v[2].integer.
void onval(parse_pde&, parsevalue* v, int) { v[0].integer = 1; }
void offval(parse_pde&, parsevalue* v, int) { v[0].integer = 0; }

}  // namespace rdexpr

namespace switches {

namespace {

// Names handled one by one above and by the grammar's own SELECT forms: keep this list
// in step with them (a test reads this file for quoted names missing here).
const std::vector<select_special> kSpecials = {
    {"ERRLIM", "ERRLIM = 1e-3", "0.002"},
    {"XERRLIM", "XERRLIM = 1e-3", "ERRLIM"},
    {"TERRLIM", "TERRLIM = 1e-3", "ERRLIM"},
    {"STAGES", "STAGES = 2", "0"},
    {"NODELIMIT", "NODELIMIT = 100000", "40000000"},
    {"MODES", "MODES = 4", "0"},
    {"BANDLU", "BANDLU = 20", "0"},
    {"FEATUREPLOT", "FEATUREPLOT", "OFF"},
    {"NOFEATUREPLOT", "NOFEATUREPLOT = 1", "ON"},
    {"TEXTSIZE", "TEXTSIZE = 10", "the plot's own"},
    {"FONT", "FONT = 'Helvetica'", "the plot's own"},
    {"USEVOLJ", "USEVOLJ", "OFF"},
    {"TCENTER", "TCENTER = 1", "none"},
    {"FEATURE_INDUCTION", "FEATURE_INDUCTION = 2", "2"},
    {"FUZZDIST", "FUZZDIST = 1e-6", "0"},
    {"MERGEDIST", "MERGEDIST = 1e-6", "0"},
    {"XMERGEDIST", "XMERGEDIST = 1e-6", "0"},
    {"YMERGEDIST", "YMERGEDIST = 1e-6", "0"},
    {"ZMERGEDIST", "ZMERGEDIST = 1e-6", "0"},
    {"THREADS", "THREADS = 2", "the user's setting (-T)"},
    {"RANDOM_SEED", "RANDOM_SEED = 7", "none"},
    {"RECONNECT", "RECONNECT = 1", "1"},
    {"RESTART", "RESTART = 100000", "100000"},
    {"EXCLUDERANGE", "EXCLUDERANGE = 0.5", "0.5"},
    {"COSWINDOW", "COSWINDOW = 0.02", "0.02"},
    {"NOPRECON", "NOPRECON", "none"},
    {"CURVEGRID", "CURVEGRID ON", "ON"},
    {"CURVEALL", "CURVEALL ON", "OFF"},
    {"SUBSPLITS", "SUBSPLITS ON", "ON"},
    {"DONTCOMPRESS", "DONTCOMPRESS", "OFF"},
    {"RENUMBER_FINDER", "RENUMBER_FINDER", "ON"},
    {"CUBIC", "CUBIC", "OFF"},
    {"QUADRATIC", "QUADRATIC", "ON"},
    {"MONO", "MONO", "OFF"},
    {"GRAY", "GRAY", "OFF"},
    {"BLACK", "BLACK", "OFF"},
    {"PREFER_SPEED", "PREFER_SPEED", "OFF"},
    {"PREFER_STABILITY", "PREFER_STABILITY", "none"},
    {"DELTAT", "DELTAT = 0.01", "0"},
    {"ALIAS", "ALIAS(X) = 'r'", "none"},
    {"VIEWPOINT", "VIEWPOINT(10, 10, 30)", "none"},
    {"VIEWANGLE", "VIEWANGLE(30, 20)", "none"},
    {"ALIGN_MESH", "ALIGN_MESH", "OFF"},
    {"DEBUG", "DEBUG(MESH)", "none"},
    {"DELETE", "DELETE(bak)", "none"},
    {"PRINT", "PRINT(GRID)", "none"},
};

const char* on_off(int v) { return v ? "ON" : "OFF"; }

std::string number_text(double x) {
  char buf[40];
  // Ten significant digits are enough to show any int32_t exactly, 2147483647 included, and
  // shorter values stay short: 0.002 prints as 0.002. The longest result fits the buffer with room
  // to spare.
  std::snprintf(buf, sizeof buf, "%.10g", x);
  return buf;
}

// Builds one entry for each row, with the form made by appending to the name: NGRID and " = n"
// give NGRID = n. The text function receives the member's current value in r, so each table
// decides how its stored values read.
template <class Member, size_t N, class Text>
void add_rows(std::vector<select_name>& out, const pderec& r, const row<Member> (&rows)[N], const char* form,
              Text text) {
  for (const row<Member>& x : rows) out.push_back({x.name, std::string(x.name) + form, text(r.*x.member)});
}

}  // namespace

// The defaults are whatever r holds at the moment of the call. For a guide the record must
// therefore be a preset that no section has changed; undefined may pass a record in use because it
// ignores them.
std::vector<select_name> select_names(const pderec& r) {
  std::vector<select_name> out;
  add_rows(out, r, kSwitches, " [ON/OFF]", [](uint8_t v) { return std::string(on_off(v)); });
  // MERGE is a keyword of the grammar: it takes ON or OFF, never stands bare.
  for (select_name& n : out)
    if (n.name == std::string("MERGE")) n.form = "MERGE ON/OFF";
  // The stored byte is turned round, matching selectbool: SQERROR1 shows ON when GALERKIN1 is 0.
  add_rows(out, r, kInverted, " [ON/OFF]", [](uint8_t v) { return std::string(on_off(!v)); });
  // A choice has a third state. A byte that is neither choice_on nor choice_off means the script
  // has not decided, and it is shown as automatic.
  add_rows(out, r, kChoices, " [ON/OFF]", [](uint8_t v) {
    return std::string(v == pderec::choice_on ? "ON" : v == pderec::choice_off ? "OFF" : "automatic");
  });
  add_rows(out, r, kIntegers, " = n", [](int32_t v) { return number_text(v); });
  add_rows(out, r, kReals, " = x", [](double v) { return number_text(v); });
  // The names handled one by one come last, so a name already given by a table keeps the table's
  // form and its live default. The preset texts in kSpecials are fixed, so a changed default has
  // to be changed there by hand.
  for (const select_special& s : kSpecials) {
    auto same = [&](const select_name& n) { return n.name == s.name; };
    if (std::find_if(out.begin(), out.end(), same) == out.end()) out.push_back({s.name, s.item, s.preset_text});
  }
  // Sorting has to wait until all the tables and special names are in. The order is by character
  // code, which puts an underscore after the capital letters.
  std::sort(out.begin(), out.end(), [](const select_name& a, const select_name& b) { return a.name < b.name; });
  return out;
}

// Returns the list itself, not a copy. It is built during program start, so a static initializer
// in another source file must not rely on it being filled.
const std::vector<select_special>& special_select_names() { return kSpecials; }

}  // namespace switches
