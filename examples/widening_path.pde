TITLE 'Heat in a square, seen along a path that lengthens with time'
{ du/dt = div(grad(u)) on the unit square, u = 0 on its edges, from sin(pi x) sin(pi y).
  Known answer: u = exp(-2 pi^2 t) sin(pi x) sin(pi y), so along the middle line
  y = 0.5 it is exp(-2 pi^2 t) sin(pi x). The elevation runs from x = 0 to x = 0.5 + 5 t:
  to 0.5 at t = 0 (print file widening_path_1.p01), to 0.75 at t = 0.05
  (widening_path_2.p01) and across the whole square at t = 0.1 (widening_path_3.p01),
  and the contour's window widens with it. }
SELECT
  errlim = 1e-3
  terrlim = 1e-4     { each step's time error; they add up over the run }
  smoothinit = off   { start from the profile exactly as given }
VARIABLES
  u
INITIAL VALUES
  u = sin(pi*x)*sin(pi*y)
EQUATIONS
  dt(u) = div(grad(u))
BOUNDARIES
  REGION 1
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.1
PLOTS
  FOR t = 0 BY 0.05 TO 0.1
  ELEVATION(u) FROM (0, 0.5) TO (0.5 + 5*t, 0.5) PRINT
  CONTOUR(u) ZOOM(0, 0, 0.5 + 5*t, 0.5 + 5*t)
END
