TITLE 'Heat on a square whose mesh moves'
{ du/dt = div(grad(u)) on the unit square, u = 0 on its edges, from sin(pi x) sin(pi y),
  while the mover xm slides the nodes along x with the speed 0.5 sin(pi x) sin(pi y).
  The speed vanishes on the edges, so the square stays where it is and the motion
  changes only where the nodes sit, never the physics.
  Known answer: u = exp(-2 pi^2 t) sin(pi x) sin(pi y), as on a mesh at rest:
  0.138911 in the middle at t = 0.1, and 0.0909185 at (0.3, 0.7).
  A node that starts at (x0, y0) keeps its y0 and ends at
  x = (2/pi) atan(tan(pi x0/2) exp(0.5 pi sin(pi y0) t)). }
SELECT
  errlim = 1e-3
  smoothinit = off   { start from the profile exactly as given }
VARIABLES
  u
  xm = MOVE(x)
INITIAL VALUES
  u = sin(pi*x)*sin(pi*y)
  xm = x
EQUATIONS
  u: dt(u) = div(grad(u))
  xm: dt(xm) = 0.5*sin(pi*x)*sin(pi*y)
BOUNDARIES
  REGION 1
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.1
HISTORIES
  HISTORY(u) AT (0.5, 0.5) (0.3, 0.7) PRINT
END
