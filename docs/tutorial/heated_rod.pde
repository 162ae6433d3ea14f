TITLE 'A heated rod'
{ A round rod of radius 1 and length 2 made in three dimensions by extruding its
  cross-section along z.  A uniform source heats it, its side is kept at 0 and its
  ends are insulated (the default on a surface with no condition):
    div(grad(u)) + 4 = 0.
  Nothing changes along the rod: u = 1 - x^2 - y^2, 1 on its axis. }
SELECT
  errlim = 1e-3
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) + 4 = 0
EXTRUSION
  z = 0, 2
BOUNDARIES
  REGION 'rod'
    START(1, 0)
    VALUE(u) = 0
    ARC(CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(u) ON y = 0 PNG(640)
  SUMMARY PRINT
    REPORT val(u, 0, 0, 1) AS 'axis'
    REPORT val(u, 0.5, 0, 0.3) AS 'half radius'
END
