TITLE 'A source in one layer only'
{ The unit square extruded into three layers, 0 < z < 3, held at u = 0 on the floor
  and on the lid, its side walls insulated. The LIMITED REGION 'core', the square
  0.25 < x, y < 0.75, exists only in the middle layer and holds a source of 1 there:
    div(grad(u)) + s = 0,  s = 1 in the core, 0 elsewhere.
  The core's volume is 0.25, and all the heat made in it leaves through the floor and
  the lid: their outward fluxes add up to -0.25 (normal(grad(u)) is the outward
  gradient, so the heat leaving is minus it). By symmetry about z = 1.5 each takes
  half, -0.125. }
SELECT
  ngrid = 4
  errlim = 1e-3
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  s = 0
EQUATIONS
  div(grad(u)) + s = 0
EXTRUSION
  z = 0, 1, 2, 3
BOUNDARIES
  SURFACE 1 VALUE(u) = 0
  SURFACE 4 VALUE(u) = 0
  REGION 'slab'
    START(0, 0)
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
  LIMITED REGION 'core'
    LAYER 2 s = 1
    START(0.25, 0.25)
    LINE TO (0.75, 0.25) TO (0.75, 0.75) TO (0.25, 0.75) TO CLOSE
PLOTS
  CONTOUR(u) ON z = 1.5
  SUMMARY PRINT
    REPORT integral(1, 'core') AS 'core volume'
    REPORT integral(s) AS 'source total'
    REPORT integral(1) AS 'volume'
    REPORT sintegral(normal(grad(u)), 1) AS 'floor flux'
    REPORT sintegral(normal(grad(u)), 4) AS 'lid flux'
END
