TITLE 'A bar stretched at a constant rate'
{ A bar 0 < x < L(t) whose right end moves out at unit speed, L = 1 + t; the mover
  stretches the mesh evenly with it, dx/dt = x/(1 + t).
  Heat flows by du/dt = d2u/dx2 with u = 2t at x = 0 and the outward flux
  du/dx = 2x at the moving end, written -2x in the natural condition of
  the equation's own sign.
  Known answer: u = x^2 + 2t on the whole bar: at t = 1 the end is at x = 2 and
  u there is 6. The table at t = 1 spans the stretched bar, 0 to 2. }
COORDINATES
  cartesian1
VARIABLES
  u (threshold = 1e-3)
  xm = MOVE(x)
INITIAL VALUES
  u = x^2
  xm = x
EQUATIONS
  u: dt(u) = dxx(u)
  xm: dt(xm) = x/(1 + t)
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = 2*t
    LINE TO (1) POINT NATURAL(u) = -2*x
TIME 0 TO 1
PLOTS
  FOR t = 1
    TABLE(u) FILE 'stretched_bar.tbl'
HISTORIES
  HISTORY(u) AT (0.5) PRINT
END
