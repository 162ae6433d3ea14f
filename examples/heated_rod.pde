TITLE 'Heated rod in cylindrical coordinates'
{ A rod of radius 1 and conductivity 1 with a uniform source 4, its ends insulated and
  its surface at 0. The temperature does not depend on Z: temp = 1 - R^2, 1 on the axis. }
COORDINATES
  ycylinder('R', 'Z')
VARIABLES
  temp
DEFINITIONS
  k = 1
  source = 4
EQUATIONS
  div(k*grad(temp)) + source = 0
BOUNDARIES
  REGION 'rod'
    START(0, 0)
    NATURAL(temp) = 0 LINE TO (1, 0)
    VALUE(temp) = 0 LINE TO (1, 2)
    NATURAL(temp) = 0 LINE TO (0, 2)
    LINE TO CLOSE
PLOTS
  CONTOUR(temp)
  ELEVATION(temp, 1 - r^2) FROM (0, 1) TO (1, 1)
END
