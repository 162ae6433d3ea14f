TITLE 'A melting front moved by the heat that reaches it'
{ The one-phase Stefan problem: heat flows by du/dt = d2u/dx2 in the melt 0 < x < s(t),
  u = 1 at x = 0 and u = 0 at the front x = s, and the front moves at the speed the heat
  flux gives it, ds/dt = -du/dx there. The mover xm takes the front's speed from the
  solution by a VELOCITY condition; inside, div(grad(xm)) = 0 spreads the motion evenly.
  Known answer, the similarity solution with lambda exp(lambda^2) erf(lambda) = 1/sqrt(pi),
  lambda = 0.6200626: s = 2 lambda sqrt(t) and u = 1 - erf(x/(2 sqrt t))/erf(lambda).
  The run starts from it at t = 1 (s = 1.240125) and ends at t = 2 with the front at
  s = 1.753802 and u = 0.498202 at x = 0.8. }
COORDINATES
  cartesian1
SELECT
  errlim = 1e-3
  smoothinit = off   { start from the similarity profile exactly as given }
VARIABLES
  u (threshold = 0.1)
  xm = MOVE(x)
DEFINITIONS
  lam = 0.6200626333135955
  s0 = 2*lam
  sfront = globalmax(x)
INITIAL VALUES
  u = 1 - erf(x/2)/erf(lam)
  xm = x
EQUATIONS
  u: dt(u) = dxx(u)
  xm: div(grad(xm)) = 0
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = 1 POINT VALUE(xm) = 0
    LINE TO (s0) POINT VALUE(u) = 0 POINT VELOCITY(xm) = -dx(u)
TIME 1 TO 2
PLOTS
  FOR t = 2
  SUMMARY PRINT
    REPORT sfront AS 'front'
    REPORT val(u, 0.8) AS 'inside'
END
