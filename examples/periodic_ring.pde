TITLE 'A ring in 1-D: the end joined to the start by a periodic point'
{ u'' - u + (1 + 4 pi^2) cos(2 pi x) = 0 on 0 < x < 1, the point x = 1 the periodic
  image of x = 0 (POINT PERIODIC(x - 1) maps it there), so u and its slope are the
  same at both ends: the line closes into a ring.
  Known answer: u = cos(2 pi x), 1 at both ends, 0 at x = 1/4, -1 at x = 1/2. Without
  the tie of the values the slopes alone agree, and cos(2 pi x) + A sinh(x - 1/2)
  would do for any A. }
COORDINATES
  cartesian1
SELECT
  errlim = 1e-5
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) - u + (1 + 4*pi^2)*cos(2*pi*x) = 0
BOUNDARIES
  REGION 'ring'
    START(0) LINE TO (1) POINT PERIODIC(x - 1)
PLOTS
  ELEVATION(u) FROM (0) TO (1)
  SUMMARY PRINT
    REPORT val(u, 0) AS 'start'
    REPORT val(u, 1) AS 'end'
    REPORT val(u, 0.25) AS 'quarter'
    REPORT val(u, 0.5) AS 'half'
END
