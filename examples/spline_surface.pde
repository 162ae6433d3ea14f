TITLE 'A spline table through a coarse grid'
{ s is a SPLINE table of h = 3 + x - 2 y + x y on the grid x = 0, 1 by y = 1, 2:
  two points each way. A natural bicubic spline through a function that is linear
  in each coordinate is that function, so s and its derivatives are h's:
  s(0.75, 1.5) = 1.875, dx(s) = 1 + y = 2.5, dy(s) = x - 2 = -1.25, dxy(s) = 1.
  h is harmonic, so u = s on the edges of the square gives u = h inside:
  u(0.25, 1.75) = 0.1875. }
VARIABLES
  u
DEFINITIONS
  s = SPLINE TABULATE VERSUS x(0, 1) VERSUS y(1, 2) : 3 + x - 2*y + x*y
EQUATIONS
  u: div(grad(u)) = 0
BOUNDARIES
  REGION 'grid'
    START(0, 1)
    VALUE(u) = s
    LINE TO (1, 1) TO (1, 2) TO (0, 2) TO CLOSE
PLOTS
  SUMMARY PRINT
    REPORT eval(s, 0.75, 1.5) AS 's'
    REPORT eval(dx(s), 0.75, 1.5) AS 'dx'
    REPORT eval(dy(s), 0.75, 1.5) AS 'dy'
    REPORT eval(dxy(s), 0.75, 1.5) AS 'dxy'
    REPORT val(u, 0.25, 1.75) AS 'u'
END
