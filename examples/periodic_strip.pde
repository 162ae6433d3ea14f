TITLE 'A strip periodic in x'
{ -div(grad(u)) = f on the unit square, u = 0 on the bottom and top, and the right edge
  the periodic image of the left: what crosses one comes in through the other, so the
  left edge's own condition adds nothing. With f chosen for it, the known answer is
  u = y (1 - y) (1 + sin(2 pi x) / 2). }
VARIABLES
  u
DEFINITIONS
  f = 2*(1 + sin(2*pi*x)/2) + 2*pi^2*y*(1 - y)*sin(2*pi*x)
EQUATIONS
  u: div(grad(u)) + f = 0
BOUNDARIES
  REGION 'strip'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0)
    PERIODIC(x - 1)
    LINE TO (1, 1)
    VALUE(u) = 0
    LINE TO (0, 1)
    NATURAL(u) = 0
    LINE TO CLOSE
END
