// The mesh debug display: cells and nodes of a mesh shown with a message while the run
// waits for an answer. Its state belongs to one run, so two runs never share it.
#pragma once
#include <cstdint>

#include "baselib/containers/bvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/numerics/boundsrec.h"
#include "baselib/numerics/dpoint.h"

class coremesh;
class drawing;
class fdrawing;
class nodefront3;
class pderec;
class viewrec;

struct dbmesh_state {
  // Where the pictures go: the run's first pane and its 3-D view (none in the console).
  fdrawing* canvas = nullptr;
  viewrec* view = nullptr;
  coremesh* mesh = nullptr;
  int32_t cell = 0;
  lvector nodes;
  uint8_t pairs = 0;
  uint8_t segment = 0;
  dpoint3 segment_a, segment_b;
  coremesh* cell_mesh = nullptr;
  const bvector* node_marks = nullptr;
  const bvector* cell_marks = nullptr;
  uint8_t selector = 0;
  const char* axis[3] = {"PX", "PY", "PZ"};
  // The 3-D front's picture: while its mark is set the pane's redraw shows that front
  // again (paint_dbshell); clear_dbmesh leaves both alone.
  const nodefront3* front = nullptr;
  uint8_t front_mark = 0;
  // Its highlights, cleared when the picture ends: two triangles with a side each, four
  // nodes with their closing line, a segment of two nodes, a list of nodes.
  int32_t pair_cells[2] = {0, 0};
  int32_t pair_sides[2] = {0, 0};
  int32_t group[4] = {0, 0, 0, 0};
  uint8_t group_line = 0;
  int32_t group_segment[2] = {0, 0};
  lvector listed;
  uint8_t list_on = 0;
};

void clear_front_highlights(dbmesh_state& s);

void clear_dbmesh(dbmesh_state& s);

// The state of one run, made on first use and kept until the run's record ends; the
// pane's repaint asks for it with the same record.
dbmesh_state& mesh_debug_state(const pderec* problem);
void release_mesh_debug(const pderec* problem);
// Ends the 3-D front's hold on the pane, of any front or only of the one given.
void clear_front_mark(const pderec* problem, const nodefront3* only = nullptr);

// Entry points: each clears the run's state, sets it, draws, pauses with the message and
// clears it again.
void show_dbcell(coremesh* mesh, int cell, const char* message);
void show_dbcell_line(coremesh* mesh, int cell, const dpoint3& a, const dpoint3& b, const char* message);
void show_dbnodes(coremesh* mesh, int count, int n1, int n2, int n3, bool pairs, const char* message);
void show_dbcells(coremesh* mesh, const char* message);
void show_dbnode_marks(coremesh* mesh, const bvector& marks, const char* message);
void show_dbcell_marks(coremesh* mesh, const bvector& marks, int selector, const char* message);

// The pictures, also redrawn by the pane while the run waits.
void paint_dbmesh(drawing& d, const dbmesh_state& s);
void paint_dbcells(drawing& d, const dbmesh_state& s);
void draw_tet_edges(drawing& d, const coremesh& mesh, int cell);
// The marked 3-D front drawn again on the run's pane; false when no front is marked.
bool paint_dbshell(const pderec* problem);
// The common frame of the 3-D pictures: the box placed in the view, drawn with the names.
void frame_dbpicture(drawing& d, viewrec* view, const boundsrec& box, const char* const names[3]);
