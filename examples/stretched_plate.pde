TITLE 'A plate stretched while it heats'
{ A plate 0 < x < L(t), 0 < y < 1 whose right edge moves out at unit speed, L = 1 + t,
  while its left edge stays at x = 0. The mover xm carries the nodes: its own
  equation div(grad(xm)) = 0 spreads the motion evenly between the edge held by
  FREEZE(xm) and the edge moved by VELOCITY(xm) = 1; on the top and bottom the nodes
  slide along (NATURAL(xm) = 0), so every node goes at x = x0 (1 + t).
  Heat flows by du/dt = div(grad(u)), written for the plate at rest, with u = x^2 + 2t
  held on the left and right edges and the top and bottom insulated.
  Known answer: u = x^2 + 2t everywhere. At t = 1 the right edge is at x = 2, the
  area is 2, u is 3 at (1, 0.5) and 6, its largest, on the right edge; at t = 0.5
  they are 1.5, 1.5, 2 and 3.25. At a point that stays put, (0.5, 0.5), u = 0.25 + 2t. }
SELECT
  ngrid = 4
VARIABLES
  u (threshold = 0.1)
  xm = MOVE(x)
INITIAL VALUES
  u = x^2
  xm = x
EQUATIONS
  u: dt(u) = div(grad(u))
  xm: div(grad(xm)) = 0
BOUNDARIES
  REGION 'plate'
    START(0, 0)
    NATURAL(u) = 0 NATURAL(xm) = 0 LINE TO (1, 0)
    VALUE(u) = x^2 + 2*t VELOCITY(xm) = 1 LINE TO (1, 1)
    NATURAL(u) = 0 NATURAL(xm) = 0 LINE TO (0, 1)
    VALUE(u) = x^2 + 2*t FREEZE(xm) LINE TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 0.5, 1
    GRID(x, y)
    CONTOUR(u)
    SUMMARY PRINT
      REPORT globalmax(x) AS 'right edge'
      REPORT integral(1) AS 'area'
      REPORT val(u, 1, 0.5) AS 'middle'
      REPORT globalmax(u) AS 'hottest'
HISTORIES
  HISTORY(u) AT (0.5, 0.5) PRINT
END
