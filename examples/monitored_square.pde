TITLE 'A monitored plot on refined grids'
{ The Poisson problem of the unit square, -div(grad(u)) = 2 (x (1 - x) + y (1 - y)) with
  u = 0 on the edges. The monitor shows u on every grid while ERRLIM refines it; the
  plot prints u at the end on a 51 x 51 grid, taken from the last grid's cells.
  Known answer: u = x (1 - x) y (1 - y) at every printed point, 1/16 at the centre. }
SELECT
  errlim = 1e-4
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) + 2*(x*(1 - x) + y*(1 - y)) = 0
BOUNDARIES
  REGION 'square'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
MONITORS
  CONTOUR(u)
PLOTS
  CONTOUR(u) PRINT
END
