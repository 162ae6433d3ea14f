TITLE 'A named corner that rides on a growing square'
{ The movers xm and ym carry every node away from (0, 0) with the speeds
  dx/dt = x and dy/dt = y, so the unit square grows into e^t by e^t and its
  corner, named here as the point 'corner', goes from (1, 1) to (e^t, e^t).
  A named point on a joint of the domain is tied to the joint's node and moves
  with it; a named point elsewhere stays where it was written.
  u = x y everywhere (div(grad(u)) = 0 with u = x y on the edges).
  Known answers: at the corner x = y = e^t and u = e^(2t), 2.718282 and
  7.389056 at t = 1; at 'middle', which stays at (0.5, 0.5), x reads 0.5. }
SELECT
  ngrid = 8
  terrlim = 1e-5     { each step's time error; the growth carries them on }
  smoothinit = off
DEFINITIONS
  corner = POINT(1, 1)
  middle = POINT(0.5, 0.5)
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
  HISTORY(x, y, u) AT corner PRINT
  HISTORY(xcomp(corner), eval(u, corner), val(u, corner)) PRINT
  HISTORY(x) AT middle PRINT
END
