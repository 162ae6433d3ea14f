TITLE 'A thin curved shell'
{ A shell 0.02 thick over the paraboloid z = (x^2 + y^2)/2 above the disk of
  radius 0.5: about one cell thick.
    div(grad(u)) = 0,  u = x + 2*y + 3*z on its whole surface.
  The answer is u = x + 2*y + 3*z everywhere, which the cells hold exactly:
  at (0.2, 0.1, 0.035), inside the shell, u = 0.505. Its volume is the disk's
  area times the thickness, pi * 0.25 * 0.02 = 0.015708, less what the chords of
  the circle cut off. }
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
  z = 0.5*(x^2 + y^2), 0.5*(x^2 + y^2) + 0.02
BOUNDARIES
  REGION 'shell'
    SURFACE 1 VALUE(u) = x + 2*y + 3*z
    SURFACE 2 VALUE(u) = x + 2*y + 3*z
    START(0.5, 0)
    VALUE(u) = x + 2*y + 3*z
    ARC(CENTER = 0, 0) ANGLE = 360
PLOTS
  SUMMARY PRINT
    REPORT val(u, 0.2, 0.1, 0.035) AS 'inside'
    REPORT integral(1) AS 'volume'
END
