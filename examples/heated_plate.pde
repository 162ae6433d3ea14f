TITLE 'Heated plate'
{ Steady heat conduction in the unit square with a uniform source, all edges at 0:
    div(k grad(temp)) + q = 0,  temp = 0 on the boundary.
  With k = 1 and q = 1 the series solution gives temp = 0.0736713 at the centre. }
SELECT
  errlim = 1e-4
VARIABLES
  temp
DEFINITIONS
  k = 1
  q = 1
EQUATIONS
  temp: div(k*grad(temp)) + q = 0
BOUNDARIES
  REGION 'plate'
    START(0, 0)
    VALUE(temp) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
MONITORS
  CONTOUR(temp)
PLOTS
  CONTOUR(temp) PAINTED
  SURFACE(temp)
  ELEVATION(temp) FROM (0, 0.5) TO (1, 0.5)
  REPORT val(temp, 0.5, 0.5) AS 'centre'
END
