TITLE 'A standing wave on a string'
{ The wave equation d2u/dt2 = d2u/dx2 on 0 < x < 1, written as a pair of first-order
  equations: v is the velocity du/dt. Both ends are held at 0; the string starts at rest
  in its first mode, u = sin(pi x).
  Known answer: u = cos(pi t) sin(pi x), so the middle reads cos(pi t): -1, 1, -1, 1 at
  t = 1, 2, 3, 4. The energy, half the integral of v^2 + (du/dx)^2, stays pi^2/4 = 2.4674;
  the smoothing of the start (SMOOTHINIT, on by default) takes under 1% of it, and the
  backward-difference steps damp under 1% more over these two periods. }
COORDINATES
  cartesian1
SELECT
  errlim = 1e-3
VARIABLES
  u (threshold = 0.1)
  v (threshold = 0.1)
DEFINITIONS
  energy = integral(0.5*(v^2 + dx(u)^2))
INITIAL VALUES
  u = sin(pi*x)
  v = 0
EQUATIONS
  u: dt(u) = v
  v: dt(v) = dxx(u)
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = 0 POINT VALUE(v) = 0
    LINE TO (1) POINT VALUE(u) = 0 POINT VALUE(v) = 0
TIME 0 TO 4
PLOTS
  FOR t = 1 BY 1 TO 4
  SUMMARY PRINT
    REPORT val(u, 0.5) AS 'middle'
    REPORT energy AS 'energy'
END
