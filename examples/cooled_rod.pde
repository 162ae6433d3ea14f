TITLE 'A heated rod cooled through its wall'
{ A rod of radius 1 and length 2, made by extruding a circle, with a heat source of 4
  in it, its ends insulated and its round wall losing heat to surroundings at 1
  through a film coefficient 2 (a Robin condition):
    div(grad(u)) + 4 = 0,  NATURAL(u) = 2*(1 - u) on the wall.
  Known answer: u = 3 - r^2, 3 on the axis and 2 at the wall. All the heat made,
  4 times the volume 2 pi, leaves through the wall: the outward gradient there adds up
  to -8 pi = -25.132741. }
SELECT
  errlim = 1e-3
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  r2 = x^2 + y^2
EQUATIONS
  div(grad(u)) + 4 = 0
EXTRUSION
  z = 0, 2
BOUNDARIES
  REGION 'rod'
    START 'wall' (1, 0)
    NATURAL(u) = 2*(1 - u)
    ARC(CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(u) ON z = 1
  ELEVATION(u, 3 - r2) FROM (0, 0, 1) TO (1, 0, 1)
  SUMMARY PRINT
    REPORT val(u, 0, 0, 0.5) AS 'axis'
    REPORT val(u, 0, 1, 1.5) AS 'wall'
    REPORT sintegral(normal(grad(u)), 'wall') AS 'wall gradient'
    REPORT integral(1) AS 'volume'
END
