TITLE 'A square column antiperiodic in z'
{ -div(grad(u)) = f in the unit cube, u = 0 on the four side walls. The top face is
  the antiperiodic image of the bottom one (ANTIPERIODIC EXTRUSION): each value on
  the top is minus the value below it on the bottom. With f = 3 pi^2 u for it, the
  known answer is u = sin(pi x) sin(pi y) (cos(pi z) + sin(pi z)), odd across the
  period: on the middle line sqrt(2) = 1.41421 at z = 1/4, 0 at z = 3/4, 1 on the
  bottom and -1 on the top. }
SELECT
  ngrid = 6
  errlim = 0.01
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  s = sin(pi*x)*sin(pi*y)
  f = 3*pi^2*s*(cos(pi*z) + sin(pi*z))
EQUATIONS
  u: div(grad(u)) + f = 0
ANTIPERIODIC EXTRUSION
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
