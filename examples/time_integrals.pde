TITLE 'Integrals over time'
{ u grows at a unit rate from 0 everywhere in the square: du/dt = 1, so u = t.
  Over the run from 0 to 0.5 the time integrals are known:
    TIME_INTEGRAL(1) = 0.5, TIME_INTEGRAL(t) = 0.125,
    TIME_INTEGRAL(val(u, 0.5, 0.5)) = 0.125.
  u starts at 0: its threshold tells the error measures what size of u matters. }
VARIABLES
  u (threshold = 0.1)
DEFINITIONS
  span = TIME_INTEGRAL(1)
  tsum = TIME_INTEGRAL(t)
  usum = TIME_INTEGRAL(val(u, 0.5, 0.5))
EQUATIONS
  u: dt(u) = 1
BOUNDARIES
  REGION 'square'
    START(0, 0)
    NATURAL(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.5
PLOTS
  FOR t = 0.5
  SUMMARY PRINT
    REPORT span
    REPORT tsum
    REPORT usum
END
