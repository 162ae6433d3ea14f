// What the BOUNDARIES, EXTRUSION and TIME actions share while a script is read: the
// region, path and pen, the selections, and the conditions waiting for their edges.
#pragma once
#include <cstdint>

#include "baselib/containers/lvector.h"
#include "baselib/containers/nvector.h"
#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/textlocator.h"

struct boundary_state {
  // The selected layer is the parse object's (definitions read it too).
  int32_t selected_surface = 0;
  int32_t surface_count = 0;
  uint8_t feature = 0;
  int32_t current_loop = 0;
  int32_t loop_start = 0;
  int32_t current_joint = 0;
  int32_t current_map = 0;
  // 0 path segment, 1 layer side or surface face, 2 surface edge inside a path, 3 point.
  int32_t priority = 0;

  // The condition named by the last BC keyword, applied by its "=" part; the variable's
  // name entry and kind are the parse object's.
  int32_t bc_variable = 0;
  int32_t bc_kind = 0;
  textlocator bc_loc;
  int32_t pending_points = 0;
  // A path condition given since the last segment was logged: one that no segment takes
  // by the end of its region applies to nothing.
  bool bc_unplaced = false;
  textlocator unplaced_loc;

  // Per surface (1..surface count), one condition number per variable.
  nvector2 segment_tags;
  nvector2 point_tags;
  nvector2 region_tags;
  nvector2 global_tags;
  nvector2 path_surface_tags;
  nvector scratch;
  // The layers of the MERGEs given in the current path, and each one's number in the
  // domain's list of MERGE places.
  nvector merge_layers;
  nvector merge_numbers;

  int32_t path_spacing = 0;
  nvector layer_path_spacing;
  nvector surface_path_spacing;

  lvector spline_joints;
  lvector spline_edges;

  bstringvector label_names;
  lvector label_loops;
  lvector label_active;

  uint8_t angles_in_degrees = 1;

  // Everything as a new parse finds it.
  void reset();
};
