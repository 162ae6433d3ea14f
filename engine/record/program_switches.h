// Program-wide SELECT settings and DEBUG trace switches: one table shared by every run
// of the process, read by the parts they steer.
#pragma once
#include <cstdint>

#include "baselib/runtime/relaxed.h"
#include "drawing/drawtrace.h"

// Several run pages parse at once and runs read what others set: each value is an
// atomic, but ordered with nothing else (a switch is a hint, not a handshake).
struct switch_table {
  // ---- SELECT settings of the mesh generators and accepted leftovers ----
  // Kept for the life of the process.
  relaxed<uint8_t> RECONNECT{1};
  relaxed<int32_t> RESTART{100000};
  relaxed<double> COSWINDOW{0.02};
  relaxed<uint8_t> RENUMBER_FINDER{1};
  // Reset before each parse.
  relaxed<double> EXCLUDERANGE{0.5};
  relaxed<uint8_t> DONTCOMPRESS{0};

  // ---- DEBUG switches (the low byte of the value, the SHOW ones whole) ----
  relaxed<uint8_t> DOMAIN, FINDER, JOINTS, LOADING, LOCATOR, PLOTFRAME, REFINE, RELAX, SPARSECG, SPARSEMX, TABLE,
      TREEMODS, TREEVAL;
  // The drawing layer's own trace levels, which it reads without knowing of this table.
  relaxed<uint8_t>& DRAWING = drawtrace::drawing;
  relaxed<uint8_t>& DRAWLIST = drawtrace::drawlist;
  relaxed<uint8_t>& PLAYLIST = drawtrace::playlist;
  // On until the first parse.
  relaxed<uint8_t> SYMTAB{1};
  // EXPORT and EXPORTER; TRANSFER and XFER.
  relaxed<uint8_t> EXPORT, TRANSFER;
  // Of the groups, the last switch keeps its value from run to run.
  relaxed<uint8_t> EDGES[3], FITTING[2], FORMULAS[9], GRID[4], GRID3[2], PLOT[4], TEXTIN[2], TREES[4];
  // The last value DEBUG(PARSER) gave a parse object.
  relaxed<uint8_t> PARSER;
  relaxed<uint8_t> LINKCHECK, LINKMOVIE, LINKHALT;
  relaxed<int32_t> SHOWADVANCE, SHOWENCROACH, SHOWFACE, SHOWMERGE, SHOWRECONNECT, SHOWREGION, SHOWREJECT, SHOWRELAX,
      SHOWSPLITS, SHOWVERTEX, SHOWVERTEX2;

  // The preset before each parse: every switch but those kept for the process.
  void reset_before_parse();
};

extern switch_table program_switches;
