TITLE 'Diffusion of a sine profile'
{ du/dt = d2u/dx2 on 0 < x < 1 with u = 0 at both ends and u = sin(pi x) at t = 0.
  Known answer: u(x, t) = exp(-pi^2 t) sin(pi x); at t = 0.1 the middle is at 0.372708.
  The run starts from the profile exactly as given (SMOOTHINIT off) and keeps within
  ERRLIM (0.002 when not set; u ranges over 0 to 1) of the answer at every time; the
  history of the middle is printed to diffusion.p02. }
SELECT
  smoothinit = off   { start from the profile exactly as given }
COORDINATES
  cartesian1
VARIABLES
  u (threshold = 1e-3)
DEFINITIONS
  exact = exp(-pi^2*t)*sin(pi*x)
INITIAL VALUES
  u = sin(pi*x)
EQUATIONS
  dt(u) = dxx(u)
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = 0
    LINE TO (1) POINT VALUE(u) = 0
TIME 0 TO 0.1
PLOTS
  FOR t = 0.02 BY 0.02 TO 0.1
    ELEVATION(u, exact) FROM (0) TO (1)
      REPORT val(u, 0.5) AS 'middle'
HISTORIES
  HISTORY(u, exact) AT (0.5) PRINT
END
