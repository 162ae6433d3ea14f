// The 3-D front's debug pictures with highlights: a node and its ring, a taco's four
// nodes, a pair of triangles, a list of nodes, a target node; and their pause rules.
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/dbdisplay.h"
#include "engine/mesh/meshmessage.h"
#include "engine/mesh/nodefront3.h"
#include "engine/record/pderec.h"
#include "engine/record/program_switches.h"

namespace {

// LINKHALT is read again for each picture, so a change takes effect at the next one. Unforced
// pictures pause with pause_picture when it is set and with pause_none otherwise.
bool halting() { return program_switches.LINKHALT != 0; }

}  // namespace

// The node is stored in debug_state[0] before the picture is made; force selects pause_failure
// whatever LINKHALT says.
void nodefront3::show_debug(int node, const char* message, bool force) {
  TRACE("nodefront3::show_debug");
  debug_state[0] = node;
  show_picture(message, force ? pause_failure : halting() ? pause_picture : pause_none);
}

// Passes 0 for both segment ends, which also overwrites a segment left in the debug state by an
// earlier show_taco.
void nodefront3::show_taco2(int a, int b, int c, int d, const char* message, bool closing, bool force) {
  TRACE("nodefront3::show_taco2");
  show_taco(a, b, c, d, 0, 0, message, closing, force);
}

void nodefront3::show_taco(int a, int b, int c, int d, int e, int f, const char* message, bool closing,
                           bool force) {
  TRACE("nodefront3::show_taco");
  dbmesh_state& s = mesh_debug_state(problem);
  s.group[0] = a, s.group[1] = b, s.group[2] = c, s.group[3] = d;
  s.group_line = closing ? 1 : 0;
  s.group_segment[0] = e, s.group_segment[1] = f;
  show_picture(message, force ? pause_failure : halting() ? pause_picture : pause_none);
}

void nodefront3::show_cells(int c1, int k1, int c2, int k2, const char* message) {
  TRACE("nodefront3::show_cells");
  dbmesh_state& s = mesh_debug_state(problem);
  s.pair_cells[0] = c1, s.pair_sides[0] = k1;
  s.pair_cells[1] = c2, s.pair_sides[1] = k2;
  show_picture(message, halting() ? pause_picture : pause_none);
}

void nodefront3::show_ring_links(const lvector& nodes, const char* message) {
  TRACE("nodefront3::show_ring_links");
  dbmesh_state& s = mesh_debug_state(problem);
  s.listed.copy(nodes);
  s.list_on = 1;
  show_picture(message, halting() ? pause_picture : pause_none);
}

void nodefront3::show_mesh_node(int node, const char* message) {
  TRACE("nodefront3::show_mesh_node");
  // A node outside mesh_node's range gives target 0 instead of an out-of-range read.
  debug_state[2] = node >= 1 && node <= mesh_node.length() ? mesh_node[node] : 0;
  show_picture(message, halting() ? pause_picture : pause_none);
}

void nodefront3::sheet_link_failed(int code) {
  // The code is printed in hex, padded to three digits: 26 appears as 01a.
  pdedat::pause_quit(problem, thread_message("SHEET_LINK %03x FAILED!", code), 0);
}

// The region filter comes first, so even LINKHALT or LINKMOVIE shows nothing of another region.
// With both off, the step must lie in the inclusive range: limits 10 and 20 show steps 10 to 20,
// and equal limits show a single step.
bool nodefront3::step_shown(int step) const {
  const switch_table& w = program_switches;
  if (w.SHOWREGION != 0 && w.SHOWREGION != region) return false;
  if (w.LINKHALT || w.LINKMOVIE) return true;
  return w.SHOWVERTEX <= step && step <= w.SHOWVERTEX2;
}
