// The run states of the solver thread: what each stage of a run returns as the next step.
#pragma once

namespace control {

enum run_state : int {
  state_starting = 0,
  state_idle = 1,
  state_start_run = 2,
  state_nothing = 3,
  state_parse = 4,
  state_grid = 5,
  state_analyze = 6,
  state_solve = 7,
  state_final_plots = 8,
  state_next_stage = 9,
  state_stopped = 10,
  state_time_stop = 11,
  state_close = 12,
  state_closed = 13,
  state_batch = 14,
};

}  // namespace control
