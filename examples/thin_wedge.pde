TITLE 'A one-degree wedge'
{ A prism 0.2 high over a triangle whose angle at the origin is one degree: its
  cells are thin sharp slivers near the edge.
    div(grad(u)) = 0,  u = x + 2*y + 3*z on its whole surface.
  The answer is u = x + 2*y + 3*z everywhere, which the cells hold exactly:
  1.216 at (0.9, 0.008, 0.1). The volume is 0.2 * sin(1 degree) / 2 =
  0.001745240643728351. }
SELECT
  ngrid = 40
  regrid = off
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  div(grad(u)) = 0
EXTRUSION
  z = 0, 0.2
BOUNDARIES
  REGION 'wedge'
    SURFACE 1 VALUE(u) = x + 2*y
    SURFACE 2 VALUE(u) = x + 2*y + 0.6
    START(0, 0)
    VALUE(u) = x + 2*y + 3*z
    LINE TO (1, 0) TO (0.9998476951563913, 0.01745240643728351) TO CLOSE
PLOTS
  SUMMARY PRINT
    REPORT val(u, 0.9, 0.008, 0.1) AS 'inside'
    REPORT integral(1) AS 'volume'
END
