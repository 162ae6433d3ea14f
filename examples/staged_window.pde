TITLE 'One plate, a window and a path that shrink with the stage'
{ The plate of plate.pde, u = x*(1-x)*y*(1-y), solved once and shown in two stages:
  the first looks at the whole plate, the second at its lower left quarter. Along
  the middle line y = 0.5 the answer is u = x*(1-x)/4, so the elevation of the
  first stage runs from x = 0 to 1 (print file staged_window_1.p02) and that of
  the second from x = 0 to 0.5 (staged_window_2.p02), with u = 1/16 at its end. }
SELECT
  errlim = 1e-4
  stages = 2
VARIABLES
  u
DEFINITIONS
  w = STAGED(1, 0.5)
EQUATIONS
  u: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0
BOUNDARIES
  REGION 'plate'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ZOOM(0, 0, w, w)
  ELEVATION(u) FROM (0, 0.5) TO (w, 0.5) PRINT
END
