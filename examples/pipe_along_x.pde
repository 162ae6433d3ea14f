TITLE 'Heat through a pipe wall, the axis along x'
{ The pipe of pipe_wall.pde drawn as its section in Z and R, the axis along the
  first coordinate: the wall 1 < r < 2, one unit long, the bore held at u = 0, the
  outside at u = 1, the ends insulated. XCYLINDER turns the section about the axis,
  so the heat flows straight out through the wall: u = ln(r)/ln(2), 0.584963 at
  r = 1.5; the normal gradient over the bore adds up to -2 pi/ln(2) = -9.064720
  over its whole round surface, and the wall holds 3 pi = 9.424778. }
SELECT
  errlim = 1e-4
COORDINATES
  xcylinder('Z', 'R')
VARIABLES
  u
EQUATIONS
  div(grad(u)) = 0
BOUNDARIES
  REGION 'wall'
    START 'bore' (0, 1)
    VALUE(u) = 0 LINE TO (1, 1)
    START 'rest' (1, 1)
    NATURAL(u) = 0 LINE TO (1, 2)
    VALUE(u) = 1 LINE TO (0, 2)
    NATURAL(u) = 0 LINE TO (0, 1)
PLOTS
  ELEVATION(u, ln(r)/ln(2)) FROM (0.5, 1) TO (0.5, 2)
  SUMMARY PRINT
    REPORT val(u, 0.5, 1.5) AS 'at r = 1.5'
    REPORT sintegral(normal(grad(u)), 'bore') AS 'normal gradient over the bore'
    REPORT integral(1) AS 'volume'
END
