TITLE 'Where a field is largest and smallest in a cube'
{ Laplace's equation in the unit cube with u = x - y + 2z on its faces.
  Known answer: u = x - y + 2z, largest (3) at the corner (1, 0, 1) and smallest (-1)
  at the corner (0, 1, 0): the GLOBALMAX and GLOBALMIN locations give those corners. }
SELECT
  ngrid = 2
  regrid = off
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION
  z = 0, 1
BOUNDARIES
  REGION 'cube'
    SURFACE 1 VALUE(u) = x - y
    SURFACE 2 VALUE(u) = x - y + 2
    START(0, 0)
    VALUE(u) = x - y + 2*z
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY PRINT
    REPORT globalmax(u) AS 'largest'
    REPORT globalmax_x(u) AS 'xmax'
    REPORT globalmax_y(u) AS 'ymax'
    REPORT globalmax_z(u) AS 'zmax'
    REPORT globalmin(u) AS 'smallest'
    REPORT globalmin_x(u) AS 'xmin'
    REPORT globalmin_y(u) AS 'ymin'
    REPORT globalmin_z(u) AS 'zmin'
END
