TITLE 'Heat flowing out of the unit square to t = 1'
{ du/dt = div(grad(u)), u = 0 on the edges, from sin(pi x) sin(pi y).
  Known answer: u = exp(-2 pi^2 t) sin(pi x) sin(pi y); the report is the true
  L2 error at t = 1. }
SELECT
  errlim = ERRLIM_HERE
  smoothinit = off
  threads = THREADS_HERE
VARIABLES
  u
DEFINITIONS
  exact = exp(-2*pi^2*t)*sin(pi*x)*sin(pi*y)
INITIAL VALUES
  u = sin(pi*x)*sin(pi*y)
EQUATIONS
  dt(u) = div(grad(u))
BOUNDARIES
  REGION 1
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 1
TABLE_HERE
HISTORIES
  HISTORY(sqrt(integral((u - exact)^2))) AS 'TRUEERR' PRINT
END
