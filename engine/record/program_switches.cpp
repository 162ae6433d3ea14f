// The program-wide switch table and what the preset before each parse clears.
#include "engine/record/program_switches.h"

switch_table program_switches;

namespace {

// N is deduced from the array, so for GRID, with 4 switches, elements 0 to 2 are cleared and
// element 3 stays.
template <class T, int N>
void clear_all_but_last(relaxed<T> (&group)[N]) {
  for (int i = 0; i + 1 < N; ++i) group[i] = 0;
}

}  // namespace

// Each store stands alone, so a run reading meanwhile may see some switches cleared and others not
// yet. DRAWING is a reference, so clearing it clears the drawing layer's own level.
void switch_table::reset_before_parse() {
  EXCLUDERANGE = 0.5;
  DONTCOMPRESS = 0;
  for (relaxed<uint8_t>* s : {&DOMAIN, &DRAWING, &FINDER, &JOINTS, &LOADING, &LOCATOR, &PLOTFRAME, &REFINE, &RELAX,
                              &SPARSECG, &SPARSEMX, &TABLE, &TREEMODS, &TREEVAL, &SYMTAB, &EXPORT, &TRANSFER, &PARSER,
                              &LINKCHECK, &LINKMOVIE, &LINKHALT})
    *s = 0;
  // These three groups are cleared whole, their last switch included.
  for (relaxed<uint8_t>& s : EDGES) s = 0;
  for (relaxed<uint8_t>& s : PLOT) s = 0;
  for (relaxed<uint8_t>& s : TREES) s = 0;
  clear_all_but_last(FITTING);
  clear_all_but_last(FORMULAS);
  clear_all_but_last(GRID);
  clear_all_but_last(GRID3);
  clear_all_but_last(TEXTIN);
  for (relaxed<int32_t>* s : {&SHOWADVANCE, &SHOWENCROACH, &SHOWFACE, &SHOWMERGE, &SHOWREJECT, &SHOWSPLITS,
                              &SHOWVERTEX, &SHOWVERTEX2})
    *s = 0;
}
