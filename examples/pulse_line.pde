TITLE 'A pulse carried along a line'
{ A Gaussian pulse of width w rides a stream of speed c and spreads by diffusion D:
      dt(u) + c dx(u) = D dxx(u)   on 0 < x < 1.
  Known answer: u = (w/s) exp(-((x - 0.2 - c t)/s)^2) with s^2 = w^2 + 4 D t.
  At t = 0.5 the peak is at x = 0.7 with height w/s = 0.05/sqrt(0.0045) = 0.745356.
  The history of u at x = 0.7 stays within 0.005 of the known answer. The mesh follows
  the pulse: cells are split ahead of it and joined again behind it, so the cell count
  stays near what the pulse needs (with merge = off the cells behind it would stay). }
COORDINATES
  cartesian1
SELECT
  ngrid = 5
  errlim = 3e-4
  smoothinit = off   { start from the pulse exactly as given }
VARIABLES
  u
DEFINITIONS
  c = 1
  D = 1e-3
  w = 0.05
  s = sqrt(w^2 + 4*D*t)
  exact = w/s*exp(-((x - 0.2 - c*t)/s)^2)
INITIAL VALUES
  u = exact
EQUATIONS
  dt(u) + c*dx(u) = D*dxx(u)
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = exact
    LINE TO (1) POINT VALUE(u) = exact
TIME 0 TO 0.5
HISTORIES
  HISTORY(u, exact) AT (0.7) PRINT
END
