TITLE 'Diffusion and transport on a moving line mesh'
{ On 0 < x < 1 the mover xm carries the nodes to the right with the speed
  0.5 sin(pi x), which vanishes at both ends; both equations are written for a
  mesh at rest, and the motion is taken out of them.
  u diffuses: du/dt = d2u/dx2, u = 0 at both ends, u = sin(pi x) at t = 0.
  Known answer: u = exp(-pi^2 t) sin(pi x), 0.372708 in the middle at t = 0.1.
  a is carried by the same flow as the nodes: da/dt + 0.5 sin(pi x) da/dx = 0 with
  a = x at t = 0, so each node keeps the value a = its starting position.
  Known answer: a = (2/pi) atan(tan(pi x/2) exp(-0.5 pi t)), 0.450204 at x = 0.5
  and t = 0.1. }
COORDINATES
  cartesian1
SELECT
  smoothinit = off   { start from the profiles exactly as given }
VARIABLES
  u (threshold = 1e-3)
  a (threshold = 1e-3)
  xm = MOVE(x)
INITIAL VALUES
  u = sin(pi*x)
  a = x
  xm = x
EQUATIONS
  u: dt(u) = dxx(u)
  a: dt(a) + 0.5*sin(pi*x)*dx(a) = 0
  xm: dt(xm) = 0.5*sin(pi*x)
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = 0
    LINE TO (1) POINT VALUE(u) = 0
TIME 0 TO 0.1
HISTORIES
  HISTORY(u, a) AT (0.5) PRINT
END
