TITLE 'A steady field on a square that grows'
{ The movers xm and ym carry every node away from the corner (0, 0) with the
  speeds dx/dt = x and dy/dt = y, so the unit square grows into e^t by e^t.
  u has no time derivative: div(grad(u)) = 0 with u = x y on the edges, solved
  where the nodes and edges are at each step.
  Known answers: the area is e^(2t), 7.389056 at t = 1; u = x y everywhere, so
  u = 1 at (1, 1) at every time, and the integral of u over the square is
  e^(4t)/4, 13.649538 at t = 1.
  The steps grow by at most TGROWTH each, and TERRLIM bounds the error each adds
  to the growth; the growth carries them on, so TERRLIM is set well below ERRLIM
  for the area and the integral at the end to keep within ERRLIM of their size. }
SELECT
  ngrid = 8
  terrlim = 1e-5     { each step's time error; the growth carries them on }
  smoothinit = off   { start from the profile exactly as given }
VARIABLES
  u (threshold = 0.1)
  xm = MOVE(x)
  ym = MOVE(y)
INITIAL VALUES
  u = x*y
  xm = x
  ym = y
EQUATIONS
  u: div(grad(u)) = 0
  xm: dt(xm) = x
  ym: dt(ym) = y
BOUNDARIES
  REGION 1
    START(0, 0)
    VALUE(u) = x*y
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 1
HISTORIES
  HISTORY(integral(1), integral(u)) PRINT
  HISTORY(u) AT (1, 1) PRINT
END
