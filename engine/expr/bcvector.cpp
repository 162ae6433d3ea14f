// Boundary-condition records, tag storage and the precedence that merges tags.
#include "engine/expr/bcvector.h"

#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/tree_print.h"
#include "engine/expr/tree_utils.h"
#include "engine/record/tree.h"

// Stores boundary conditions as numbered records and describes each piece of boundary by a tag, a
// vector holding one record number per variable. Equal conditions and equal tags are found by
// linear search and share a number, and 0 stands for no condition or an empty tag throughout.
// Combining two tags copies the first, merges the second into it by kind and priority, and stores
// the result as a tag of its own. Records own their formulas, while tags only hold numbers into
// the same table.
bcrec::~bcrec() { trees::destruct(formula); }

// Returns the 1-based slot. A result of 0 from the search means the region is absent; the known
// regions are then written to the thread's log before the error is raised.
int bcrec::region_slot(int region) const {
  int slot = regions.find(region);
  if (slot) return slot;
  FILE* log = thread_out();
  std::fprintf(log, "UNLISTED REGION %d OF %d:", region, regions.length());
  for (int i = 1; i <= regions.length(); ++i) std::fprintf(log, " %d", regions[i]);
  std::fputc('\n', log);
  Thrower::internal_error("Look Up BC in Unlisted Region");
}

// Tags name records by number, so both are emptied together; a tag left behind would point at
// records of the next filling.
void bcvector::release() {
  record_table::release();
  tags.Release(true);
}

namespace bcs {

namespace {

// Condition numbers come from the same table; another number is an index error.
template <class Table>
auto& record(Table& table, int i) {
  // Index 0 fails here as well, so code that walks a tag must test for an empty entry first.
  if (i < 1 || i > table.used) index_error(i, table.used, "bcs");
  return *table.items[i];
}

struct kind_forms {
  const char* tag;
  const char* formula;
};
// Rows are indexed by kind. The backslashes stop the question marks and the parenthesis from being
// read as a trigraph.
const kind_forms kForms[] = {
    {"", ""},
    {" nat(%d)", " NAT("},
    {" val(%d)", " VAL("},
    {" ?\?\?(%d)", " ?\?\?("},
    {" nrm(%d)", " NRM("},
    {" tan(%d)", " TAN("},
    {" vpt(%d)", " VPT("},
    {" lpt(%d)", " LPT("},
    {" jmp(%d)", " JMP("},
    {" fix(%d)", " FIX("},
    {" vel(%d)", " VEL("},
    {" velpt(%d)", " VELPT("},
};
// A kind outside the table borrows the imposebc row, which prints question marks.
const kind_forms& forms_of(int kind) { return kForms[(kind < 0 || kind > velocitypt) ? imposebc : kind]; }

// These kinds compete with one another by priority when tags are merged.
bool value_group(int kind) {
  return kind == valuebc || kind == valuept || kind == freezebc || kind == velocitybc || kind == velocitypt;
}

}  // namespace

int new_bc(bcvector& table) {
  return table.append([] { return new bcrec(); });
}

// The record takes ownership of t. Its old formula is destroyed first, so t must not be the tree
// it already holds.
void set_bc(bcvector& table, int index, tree* t, int kind, int variable, int priority) {
  bcrec& rec = record(table, index);
  trees::destruct(rec.formula);
  rec.formula = t;
  rec.kind = kind;
  rec.variable = variable;
  rec.priority = priority;
}

int unique_bc(bcvector& table, tree* t, int kind, int variable, int priority) {
  for (int i = 1; i <= table.used; ++i) {
    const bcrec& rec = *table.items[i];
    // The cheap number comparisons come first, so trees are compared only when kind, variable and
    // priority agree.
    if (rec.kind == kind && rec.variable == variable && rec.priority == priority && trees::equal(rec.formula, t))
      return i;
  }
  int index = new_bc(table);
  set_bc(table, index, t, kind, variable, priority);
  return index;
}

int add_tag(bcvector& table, const nvector& tag) {
  bool any = false;
  for (int i = 1; i <= tag.length() && !any; ++i) any = tag[i] != 0;
  // An all-zero tag is never stored, which lets combine_tags treat 0 as the neutral tag.
  if (!any) return 0;
  nvector2& list = table.tags;
  for (int k = 1; k <= list.length(); ++k) {
    const nvector& stored = list[k];
    // Length is part of a tag's identity: (3) and (3, 0) get different numbers.
    if (stored.length() != tag.length()) continue;
    bool same = true;
    for (int i = 1; i <= tag.length() && same; ++i) same = stored[i] == tag[i];
    if (same) return k;
  }
  int n = list.length() + 1;
  // Capacity grows in steps of eight: with 8 tags stored and room for 8, the ninth asks for 16.
  list.resize(n, n > list.capacity() ? list.capacity() + bcvector::kTagGrowth : -1);
  list[n].copy(tag);
  return n;
}

int merge_tags(const bcvector& table, nvector& target, const nvector& source) {
  if (target.length() < source.length()) target.resize(source.length(), -1);
  int conflicts = 0;
  for (int i = 1; i <= source.length(); ++i) {
    int c = target[i];
    int n = source[i];
    if (n == 0 || n == c) continue;
    const bcrec& incoming = record(table, n);
    // An empty target entry competes as nobc with priority 0.
    int ckind = c ? record(table, c).kind : nobc;
    int cprio = c ? record(table, c).priority : 0;
    bool take = false;
    if (incoming.kind > velocitypt) {
      take = false;
    } else if (value_group(incoming.kind)) {
      if (value_group(ckind)) {
        // A tie keeps the target and counts as a conflict: priority 2 against 2 adds one, while an
        // incoming 3 replaces the target and adds none.
        take = cprio < incoming.priority;
        if (!take) ++conflicts;
      } else {
        // A value condition displaces any kind outside its group except a jump.
        take = ckind != jumpbc;
      }
    } else if (incoming.kind == naturalbc) {
      // A natural condition fills an empty entry or beats a natural one of lower priority; losing
      // is not counted as a conflict.
      take = c == 0 || (ckind == naturalbc && cprio < incoming.priority);
    } else if (incoming.kind == loadpt || incoming.kind == jumpbc) {
      // Loads and jumps replace whatever is there, even a value condition. Kinds without a branch,
      // such as normalbc, are not taken even into an empty entry.
      take = true;
    }
    if (take) target[i] = static_cast<uint16_t>(n);
  }
  return conflicts;
}

// The order of arguments matters, because a is the target and wins ties between priorities.
int combine_tags(bcvector& table, int a, int b) {
  if (a == 0) return b;
  if (b == 0 || a == b) return a;
  if (a > table.tags.length() || b > table.tags.length()) index_error(a > b ? a : b, table.tags.length(), "bcs");
  nvector work;
  // The merge works on a copy, since tag a may be in use for other pieces of boundary.
  work.copy(table.tags[a]);
  merge_tags(table, work, table.tags[b]);
  return add_tag(table, work);
}

void print_tags(const bcvector& table, FILE* file, const bstringvector& var_names) {
  std::fputs("\nBOUNDARY CONDITION TAGS with associated BC INDEX\n", file);
  for (int k = 1; k <= table.tags.length(); ++k) {
    const nvector& tag = table.tags[k];
    std::fprintf(file, "BC TAG %3d:", k);
    for (int i = 1; i <= tag.length(); ++i) {
      if (tag[i] == 0) std::fputs(" nat(0)", file);
      else std::fprintf(file, forms_of(record(table, tag[i]).kind).tag, tag[i]);
    }
    std::fputc('\n', file);
  }
  std::fputs("\nBOUNDARY CONDITION FORMULAS [BCINDEX]\n", file);
  for (int j = 1; j <= table.used; ++j) {
    const bcrec& rec = *table.items[j];
    const char* var = rec.variable >= 1 && rec.variable <= var_names.length() ? var_names[rec.variable].c_str() : "";
    // The kind's text opens the parenthesis that this format closes: record 3, a valuebc on
    // variable u, gives "BC INDEX 3 VAL(u)".
    std::string title = format_text("BC INDEX %d%s%s)", j, forms_of(rec.kind).formula, var);
    trees::print_tree(rec.formula, file, title.c_str());
    rec.regions.print(file, "REGIONS", 7, 10);
  }
}

}  // namespace bcs
