TITLE 'A warm plate cooled at its edges'
{ du/dt = div(grad(u)) on the unit square, from u = 1 everywhere, with u = 0 held on the
  edges: the start jumps from 1 to 0 at the edges. SMOOTHINIT (on unless turned off)
  smooths that step over a short length before the first time step.
  Known answer: the double sine series
    u(1/2, 1/2, t) = sum over odd m, n of 16/(pi^2 m n) (-1)^((m+n)/2 - 1) exp(-(m^2 + n^2) pi^2 t),
  0.22514 at t = 0.1. The middle comes out within ERRLIM (0.002 when not set; u ranges
  over 0 to 1) of it (cooling_plate_1.p01), though less than the series: the smoothing
  takes a little of the heat at the edges, about 0.001 off the middle at t = 0.1.
  TERRLIM bounds the error of each time step; over the run's hundred-odd steps those
  errors add up, so it is set a twentieth of ERRLIM to leave room for the smoothing. }
SELECT
  terrlim = 1e-4     { each step's time error; they add up over the run }
VARIABLES
  u
INITIAL VALUES
  u = 1
EQUATIONS
  dt(u) = div(grad(u))
BOUNDARIES
  REGION 'plate'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.1
PLOTS
  FOR t = 0.1
  SUMMARY PRINT
    REPORT val(u, 0.5, 0.5) AS 'middle'
END
