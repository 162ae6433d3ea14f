TITLE 'Heat on a square whose mesh moves'
{ du/dt = div(grad(u)) on the unit square, u = 0 on its edges, from sin(pi x) sin(pi y),
  while the mover xm slides the nodes along x with the speed 0.5 sin(pi x) sin(pi y).
  The speed vanishes on the edges, so the square stays where it is and the motion
  changes only where the nodes sit, never the physics.
  Known answer: u = exp(-2 pi^2 t) sin(pi x) sin(pi y), as on a mesh at rest:
  0.138911 in the middle at t = 0.1, and 0.0909185 at (0.3, 0.7).
  A node that starts at (x0, y0) keeps its y0 and ends at
  x = (2/pi) atan(tan(pi x0/2) exp(0.5 pi sin(pi y0) t)).
  TERRLIM bounds the error of each time step; over the run's seventy-odd steps those
  errors add up, so it is set a tenth of ERRLIM for the end to keep within ERRLIM of
  the range of u (0 to 1), on the moving mesh as on one at rest. }
SELECT
  errlim = 1e-3
  terrlim = 1e-4     { each step's time error; they add up over the run }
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
