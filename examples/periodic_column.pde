TITLE 'A square column periodic in z'
{ -div(grad(u)) = f in the unit cube, u = 0 on the four side walls. The top face is
  the periodic image of the bottom one (PERIODIC EXTRUSION): the two share their
  values and neither has a condition of its own. With f chosen for it, the known
  answer is u = sin(pi x) sin(pi y) (1 + sin(2 pi z) / 2): on the middle line 1.5 at
  z = 1/4, 0.5 at z = 3/4, and 1 on the bottom and on the top. }
SELECT
  ngrid = 6
  errlim = 0.01
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  s = sin(pi*x)*sin(pi*y)
  f = s*(2*pi^2 + 3*pi^2*sin(2*pi*z))
EQUATIONS
  u: div(grad(u)) + f = 0
PERIODIC EXTRUSION
  z = 0, 1
BOUNDARIES
  REGION 'column'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON x = 0.5
  SUMMARY PRINT
    REPORT val(u, 0.5, 0.5, 0.25) AS 'quarter'
    REPORT val(u, 0.5, 0.5, 0.75) AS 'three quarters'
    REPORT val(u, 0.5, 0.5, 0) AS 'bottom'
    REPORT val(u, 0.5, 0.5, 1) AS 'top'
END
