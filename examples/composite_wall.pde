TITLE 'Composite wall'
{ Two layers of thickness 1 between x = 0, held at 0, and x = 2, held at 4; top and
  bottom insulated. The conductivities come from wall_materials.inc (k1 = 1, k2 = 3):
  the flux is 4 / (1/k1 + 1/k2) = 3 and the interface at x = 1 is at 3. }
VARIABLES
  temp
DEFINITIONS
#INCLUDE 'wall_materials.inc'
  k = k1
EQUATIONS
  div(k*grad(temp)) = 0
BOUNDARIES
  REGION 'left'
    START(0, 0)
    LINE TO (1, 0) TO (1, 1) TO (0, 1)
    VALUE(temp) = 0 LINE TO CLOSE
  REGION 'right'
    k = k2
    START(1, 0)
    LINE TO (2, 0)
    VALUE(temp) = 4 LINE TO (2, 1)
    NATURAL(temp) = 0 LINE TO (1, 1) TO CLOSE
PLOTS
  CONTOUR(temp)
  ELEVATION(temp) FROM (0, 0.5) TO (2, 0.5)
  REPORT val(temp, 1, 0.5) AS 'interface'
END
