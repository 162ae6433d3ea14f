TITLE 'A wave periodic in x'
{ -div(grad(u)) = f in the unit cube, u = 0 on the bottom and top, the wall at x = 1
  the periodic image of the wall at x = 0, the walls at y = 0 and y = 1 insulated.
  With f chosen for it, the known answer is u = sin(pi z) (2 + cos(2 pi x)), between
  0 and 3. The coarse first grid misses ERRLIM, so the periodic walls are refined. }
SELECT
  ngrid = 2
  errlim = 2e-3
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  f = pi^2*sin(pi*z)*(2 + 5*cos(2*pi*x))
EQUATIONS
  u: div(grad(u)) + f = 0
EXTRUSION
  z = 0, 1
BOUNDARIES
  SURFACE 1 VALUE(u) = 0
  SURFACE 2 VALUE(u) = 0
  REGION 'box'
    START(0, 0)
    LINE TO (1, 0)
    PERIODIC(x - 1, y)
    LINE TO (1, 1)
    NATURAL(u) = 0
    LINE TO (0, 1) TO CLOSE
END
