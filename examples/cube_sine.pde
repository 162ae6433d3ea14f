TITLE 'A sine mode in the unit cube'
{ -div(grad(u)) = 3 pi^2 sin(pi x) sin(pi y) sin(pi z) in the unit cube, u = 0 on
  every face. Known answer: u = sin(pi x) sin(pi y) sin(pi z), 1 at the centre.
  The coarse first grid misses ERRLIM and is refined. }
SELECT
  ngrid = 2
  errlim = 3e-3
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  div(grad(u)) + 3*pi^2*sin(pi*x)*sin(pi*y)*sin(pi*z) = 0
EXTRUSION
  z = 0, 1
BOUNDARIES
  REGION 'cube'
    SURFACE 1 VALUE(u) = 0
    SURFACE 2 VALUE(u) = 0
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
END
