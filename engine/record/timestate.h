// The time integrator's working state in the problem record: step sizes and counts,
// the step matrix, the old node positions of a moving mesh and the plot cursors.
#pragma once
#include <cstdint>

#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "engine/record/cmatrix.h"

struct timestate {
  // The newest time level t(n+1) is the problem's time; these are the older ones.
  double dt_next = 0;
  double dt_previous = 0;
  double dt_initial = 0;
  // Without a HALT threshold a step below this fraction of the initial one halts.
  double halt_factor = 1e-9;
  // The last proposals, the oldest first (at most five).
  dvector dt_history;
  // Accepted steps (the start-up counts two); it caps the order.
  int32_t step_count = 0;
  // 1 while the start-up runs, 2 after it.
  int32_t phase = 0;
  // The plot or critical time the step in hand lands on, 0 when none.
  double land_at = 0;
  // Attempts repeated with a smaller step since the run began.
  int32_t retries = 0;
  // The last attempt ran out of Newton passes with its correction still above TERRLIM:
  // that correction (0 when none did). Taken so, the step is no solution of its equations.
  double newton_left = 0;
  // A step was taken so in this stage: said once in the log.
  bool newton_said = false;
  // step matrix = w0 x time Jacobian + spatial Jacobian.
  cmatrix step_matrix;
  // The step matrix and its preconditioner hold w0 = step_w0 and the factor step_c
  // while step_built is set; building the Jacobians (coupling::build_matrix) or their
  // structure (loading::map_matrix) clears it, so that a step of the same weight
  // solves with them as they stand.
  bool step_built = false;
  double step_w0 = 0;
  double step_c = 0;
  // Node positions at t(n) of a moving mesh.
  dpoint3vector old_positions;
  // Per plot selector: the cursor into its times and the next cycle it fires at.
  lvector cursors;
  lvector next_cycles;
};
