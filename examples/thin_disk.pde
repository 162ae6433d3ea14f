TITLE 'A thin disk'
{ A flat disk of radius 0.5 and 0.02 thick, extruded from z = 0 to z = 0.02: about
  one cell thick.
    div(grad(u)) = 0,  u = x + 2*y + 3*z on its whole surface.
  The answer is u = x + 2*y + 3*z everywhere, which the cells hold exactly:
  at (0.2, 0.1, 0.01), inside the disk, u = 0.43. Its volume is the disk's area
  times the thickness, pi * 0.25 * 0.02 = 0.015708, less what the chords of the
  circle cut off. }
SELECT
  ngrid = 30
  regrid = off
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  div(grad(u)) = 0
EXTRUSION
  z = 0, 0.02
BOUNDARIES
  REGION 'disk'
    SURFACE 1 VALUE(u) = x + 2*y + 3*z
    SURFACE 2 VALUE(u) = x + 2*y + 3*z
    START(0.5, 0)
    VALUE(u) = x + 2*y + 3*z
    ARC(CENTER = 0, 0) ANGLE = 360
PLOTS
  SUMMARY PRINT
    REPORT val(u, 0.2, 0.1, 0.01) AS 'inside'
    REPORT integral(1) AS 'volume'
END
