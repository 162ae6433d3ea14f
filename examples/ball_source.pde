TITLE 'A ball heated inside'
{ The unit ball, built from the lower and the upper half of a sphere over a disk,
  held at u = 0 on its skin with a source of 6 inside: u = 1 - r^2, 1 at the centre
  and 0.75 at r = 1/2; its volume is 4 pi/3 = 4.188790 and the integral of u is
  8 pi/15 = 1.675516. }
SELECT
  errlim = 1e-4
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  div(grad(u)) + 6 = 0
EXTRUSION
  SURFACE 'lower' z = -SPHERE((0, 0, 0), 1)
  SURFACE 'upper' z = SPHERE((0, 0, 0), 1)
BOUNDARIES
  SURFACE 'lower' VALUE(u) = 0
  SURFACE 'upper' VALUE(u) = 0
  REGION 'ball'
    START(1, 0)
    VALUE(u) = 0
    ARC(CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(u) ON z = 0
  SUMMARY PRINT
    REPORT val(u, 0, 0, 0) AS 'centre'
    REPORT val(u, 0, 0, 0.5) AS 'at z = 1/2'
    REPORT integral(1) AS 'volume'
    REPORT integral(u) AS 'integral of u'
END
