TITLE 'A thin tube'
{ A tube of height 1 between the radii 0.49 and 0.5: its wall is about one
  cell thick.
    div(grad(u)) = 0,  u = x + 2*y + 3*z on its whole surface.
  The answer is u = x + 2*y + 3*z everywhere, which the cells hold exactly:
  at (0.495, 0, 0.5), inside the wall, u = 1.995. Its volume is
  pi * (0.5^2 - 0.49^2) = 0.031102, less what the chords of the circles cut off. }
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
  z = 0, 1
BOUNDARIES
  REGION 'tube'
    SURFACE 1 VALUE(u) = x + 2*y
    SURFACE 2 VALUE(u) = x + 2*y + 3
    START(0.5, 0)
    VALUE(u) = x + 2*y + 3*z
    ARC(CENTER = 0, 0) ANGLE = 360
  EXCLUDE
    START(0.49, 0)
    VALUE(u) = x + 2*y + 3*z
    ARC(CENTER = 0, 0) ANGLE = 360
PLOTS
  SUMMARY PRINT
    REPORT val(u, 0.495, 0, 0.5) AS 'inside'
    REPORT integral(1) AS 'volume'
END
