TITLE 'Plate of three conductivities'
{ The plate of plate.pde solved once for each conductivity k = 1, 2, 4, each stage
  on a grid built anew:  div(k*grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0, u = 0 on the edges.
  The answer is u = x*(1-x)*y*(1-y)/k, so the history of the centre value holds
  1/16, 1/32 and 1/64 against the stages 1, 2 and 3 (print file staged_plate.p01). }
SELECT
  errlim = 1e-3
  stagegrid
VARIABLES
  u
DEFINITIONS
  k = STAGED(1, 2, 4)
EQUATIONS
  u: div(k*grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0
BOUNDARIES
  REGION 'plate'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  HISTORY(u) AT (0.5, 0.5) PRINT
END
