TITLE 'A box periodic in x'
{ -div(grad(u)) = f in the unit cube, u = 0 on the bottom and top, the wall at x = 1
  the periodic image of the wall at x = 0, the walls at y = 0 and y = 1 insulated.
  With f chosen for it, the known answer is u = z (1 - z) (1 + sin(2 pi x) / 2). }
SELECT
  ngrid = 5
  errlim = 0.02
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  f = 2*(1 + sin(2*pi*x)/2) + 2*pi^2*z*(1 - z)*sin(2*pi*x)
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
PLOTS
  CONTOUR(u) ON y = 0.5
  REPORT val(u, 0.25, 0.5, 0.5) AS 'at x = 1/4, middle height: 0.375'
END
