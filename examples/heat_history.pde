TITLE 'Heat history in the middle of a square plate'
{ du/dt = div(grad(u)) on the unit square, u = 0 on its edges, from sin(pi x) sin(pi y).
  Known answer: u = exp(-2 pi^2 t) sin(pi x) sin(pi y), so the middle decays as
  exp(-2 pi^2 t): 1 at t = 0, 0.13891 at t = 0.1. The history of the middle is
  printed to heat_history.p01, one value per time step.
  TERRLIM bounds the error of each time step; over the run's seventy-odd steps those
  errors add up, so it is set a tenth of ERRLIM for every value to keep within ERRLIM
  of the range of u (0 to 1). }
SELECT
  errlim = 1e-3
  terrlim = 1e-4     { each step's time error; they add up over the run }
  smoothinit = off   { start from the profile exactly as given }
VARIABLES
  u
INITIAL VALUES
  u = sin(pi*x)*sin(pi*y)
EQUATIONS
  dt(u) = div(grad(u))
BOUNDARIES
  REGION 1
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.1
HISTORIES
  HISTORY(u) AT (0.5,0.5) PRINT
END
