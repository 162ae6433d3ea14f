TITLE 'Two-layer box'
{ The unit square extruded into two layers, 0 < z < 1 and 1 < z < 2. The bottom is
  held at 0 and the top at 2; the side walls of the upper layer carry u = z and
  those of the lower layer are insulated:
    div(grad(u)) = 0,  known answer u = z everywhere, 1.5 in the upper layer's middle. }
SELECT
  ngrid = 4
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  div(grad(u)) = 0
EXTRUSION
  z = 0, 1, 2
BOUNDARIES
  REGION 'box'
    SURFACE 1 VALUE(u) = 0
    SURFACE 3 VALUE(u) = 2
    START(0, 0)
    LAYER 2 VALUE(u) = z
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON y = 0.5
  REPORT val(u, 0.5, 0.5, 1.5) AS 'middle of the upper layer'
END
