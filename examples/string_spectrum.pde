TITLE 'The spectrum of a string'
{ A string of unit length fixed at both ends: u'' + lambda*u = 0, u(0) = u(1) = 0.
  Its eigenvalues are (k pi)^2 for k = 1, 2, 3, 4: the summary's print file
  spectrum lists them, one line per mode, with lambda/pi^2 = k^2, after the
  REPORT that does not change from mode to mode. }
COORDINATES
  cartesian1
SELECT
  modes = 4
  errlim = 1e-5
VARIABLES
  u
EQUATIONS
  u: dxx(u) + lambda*u = 0
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = 0
    LINE TO (1) POINT VALUE(u) = 0
PLOTS
  SUMMARY PRINT FILE 'spectrum'
    REPORT 1 AS 'length'
    REPORT lambda AS 'lambda'
    REPORT lambda/pi^2 AS 'k2'
END
