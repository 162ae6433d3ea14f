TITLE 'Modes of a string'
{ A string of unit length fixed at both ends: u'' + lambda*u = 0, u(0) = u(1) = 0.
  Its eigenvalues are (k pi)^2 for k = 1, 2, 3 ... }
COORDINATES
  cartesian1
SELECT
  modes = 5
  errlim = 1e-4
VARIABLES
  u
EQUATIONS
  u: dxx(u) + lambda*u = 0
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = 0
    LINE TO (1) POINT VALUE(u) = 0
END
