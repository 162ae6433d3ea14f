TITLE 'A given flux and a Robin condition on the lid'
{ The unit cube, u = v = 0 on the floor, the side walls insulated. On the lid u takes
  a given flux and v a Robin condition (heat lost to surroundings at 3 through a
  film coefficient 2):
    NATURAL(u) = 0.5            gives u = 0.5 z,
    NATURAL(v) = 2*(3 - v)      gives v = a z with a = 2 (3 - a), a = 2: v = 2 z.
  So u = 0.5 and v = 2 on the lid, v = 1 half way up, and v's outward flux through
  the floor is -2. }
SELECT
  ngrid = 3
COORDINATES
  cartesian3
VARIABLES
  u v
EQUATIONS
  u: div(grad(u)) = 0
  v: div(grad(v)) = 0
EXTRUSION
  z = 0, 1
BOUNDARIES
  SURFACE 1 VALUE(u) = 0 VALUE(v) = 0
  SURFACE 2 NATURAL(u) = 0.5 NATURAL(v) = 2*(3 - v)
  REGION 'cube'
    START(0, 0)
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  ELEVATION(u, v) FROM (0.5, 0.5, 0) TO (0.5, 0.5, 1)
  SUMMARY PRINT
    REPORT val(u, 0.3, 0.6, 1) AS 'u on the lid'
    REPORT val(v, 0.3, 0.6, 1) AS 'v on the lid'
    REPORT val(v, 0.3, 0.6, 0.5) AS 'v half way'
    REPORT sintegral(normal(grad(v)), 1) AS 'v floor flux'
END
