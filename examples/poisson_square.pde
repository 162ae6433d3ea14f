TITLE 'Poisson on the unit square'
{ -div(grad(u)) = 2 (x (1 - x) + y (1 - y)) in the unit square with u = 0 on its edges.
  Known answer: u = x (1 - x) y (1 - y), 1/16 at the centre. ERRLIM 1e-4 takes a few
  refined grids. }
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
END
