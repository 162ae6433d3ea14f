TITLE 'Where a field is largest and smallest'
{ Laplace's equation in the unit square with u = x - y on its edges.
  Known answer: u = x - y, largest (1) at the corner (1, 0) and smallest (-1) at the
  corner (0, 1): GLOBALMAX_X, GLOBALMAX_Y, GLOBALMIN_X and GLOBALMIN_Y give
  those corners. }
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) = 0
BOUNDARIES
  REGION 'square'
    START(0, 0)
    VALUE(u) = x - y
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY PRINT
    REPORT globalmax(u) AS 'largest'
    REPORT globalmax_x(u) AS 'xmax'
    REPORT globalmax_y(u) AS 'ymax'
    REPORT globalmin(u) AS 'smallest'
    REPORT globalmin_x(u) AS 'xmin'
    REPORT globalmin_y(u) AS 'ymin'
END
