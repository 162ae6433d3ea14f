TITLE 'Poisson on an L-shaped plate'
{ The source of the unit-square example on an L-shaped plate whose re-entrant corner is
  at the origin. The solution's gradient is singular there: the error estimate refines
  the mesh toward the corner until ERRLIM holds. }
SELECT
  errlim = 1e-4
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) + 2*(x*(1 - x) + y*(1 - y)) = 0
BOUNDARIES
  REGION 'plate'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (-1, 1) TO (-1, -1) TO (0, -1) TO CLOSE
END
