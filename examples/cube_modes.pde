TITLE 'Modes of the unit cube'
{ div(grad(u)) + lambda*u = 0 in the unit cube, u = 0 on every face. The modes are
  sin(l pi x) sin(m pi y) sin(n pi z) with lambda = pi^2 (l^2 + m^2 + n^2): first
  3 pi^2 = 29.608813, then 6 pi^2 = 59.217626 three times (one of l, m, n is 2),
  then 9 pi^2 = 88.826440. The report lambda/pi^2 gives 3, 6, 6, 6, 9. }
SELECT
  modes = 5
  errlim = 1e-3
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  div(grad(u)) + lambda*u = 0
EXTRUSION
  z = 0, 1
BOUNDARIES
  SURFACE 1 VALUE(u) = 0
  SURFACE 2 VALUE(u) = 0
  REGION 'cube'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON z = 0.5
  SUMMARY PRINT
    REPORT lambda
    REPORT lambda/pi^2 AS 'sum of squares'
END
