TITLE 'Heat through a pipe wall'
{ A pipe wall 1 < r < 2, one unit long, extruded from a ring: the bore held at u = 0,
  the outside at u = 1, the ends insulated. The heat flows straight out through the
  wall: u = ln(r)/ln(2), 0.584963 at r = 1.5; the normal gradient over the bore adds
  up to -2 pi/ln(2) = -9.064720, and the wall holds 3 pi = 9.424778. }
SELECT
  errlim = 1e-4
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  div(grad(u)) = 0
EXTRUSION
  z = 0, 1
BOUNDARIES
  REGION 'wall'
    START 'outside' (2, 0)
    VALUE(u) = 1
    ARC(CENTER = 0, 0) ANGLE = 360
    START 'bore' (1, 0)
    VALUE(u) = 0
    ARC(CENTER = 0, 0) ANGLE = -360
PLOTS
  CONTOUR(u) ON z = 0.5
  SUMMARY PRINT
    REPORT val(u, 1.5, 0, 0.5) AS 'at r = 1.5'
    REPORT sintegral(normal(grad(u)), 'bore') AS 'normal gradient over the bore'
    REPORT integral(1) AS 'volume'
END
