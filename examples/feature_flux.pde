TITLE 'Heat through circles drawn inside a plate'
{ A square plate -1 < x, y < 1 makes heat at the rate 1 everywhere and is held at
  u = 0 on its edges: div(grad(u)) + 1 = 0. Two circles are drawn inside it as
  FEATUREs: no boundaries, only lines that the mesh follows and that integrals can run
  along. The normal of a line points to its right as it is drawn, so out of a circle
  drawn counter-clockwise. By Gauss's theorem the heat leaving a closed line is the
  heat made inside it, whatever the field: the integral of the normal slope along the
  line is minus the area inside, -pi/4 = -0.785398 for the circle of radius 1/2 about
  the centre and -pi/25 = -0.125664 for the one of radius 1/5 about (0.6, 0.6). }
SELECT
  errlim = 1e-5
VARIABLES
  u
EQUATIONS
  div(grad(u)) + 1 = 0
BOUNDARIES
  REGION 'plate'
    START(-1, -1)
    VALUE(u) = 0
    LINE TO (1, -1) TO (1, 1) TO (-1, 1) TO CLOSE
  FEATURE 'middle'
    START(0.5, 0) ARC(CENTER = 0, 0) ANGLE = 360
  FEATURE 'corner'
    START(0.8, 0.6) ARC(CENTER = 0.6, 0.6) ANGLE = 360
PLOTS
  CONTOUR(u)
  SUMMARY PRINT
    REPORT bintegral(normal(grad(u)), 'middle') AS 'through the middle circle'
    REPORT bintegral(normal(grad(u)), 'corner') AS 'through the corner circle'
    REPORT bintegral(1, 'middle') AS 'length of the middle circle'
END
