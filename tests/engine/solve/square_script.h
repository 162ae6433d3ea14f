// The script body the run-control tests read: the unit square with u = 0 on its edges.
#pragma once

inline const char* const kSquareBody = R"(VARIABLES
  u
EQUATIONS
  u: div(grad(u)) + 1 = 0
BOUNDARIES
  REGION 1
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
END
)";
