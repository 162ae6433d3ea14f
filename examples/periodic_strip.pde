TITLE 'A strip periodic in x'
{ -div(grad(u)) = f on the unit square, u = 0 on the bottom and top. The right side
  x = 1 carries PERIODIC(x - 1), which maps its points onto the left side x = 0: what
  crosses one side comes in through the other. The left side carries NATURAL(u) = 0,
  which the pairing takes over; the top restates VALUE(u) = 0, as a periodic segment
  ends the conditions written before it.
  With f chosen for it the known answer is u = y (1 - y) (1 + sin(2 pi x) / 2), whose
  slope across the seam is not 0: 0.25 at (0, 0.5) and at (1, 0.5), 0.375 at
  (0.25, 0.5) and 0.125 at (0.75, 0.5). }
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
PLOTS
  CONTOUR(u)
  SUMMARY PRINT
    REPORT val(u, 0, 0.5) AS 'left'
    REPORT val(u, 1, 0.5) AS 'right'
    REPORT val(u, 0.25, 0.5) AS 'quarter'
    REPORT val(u, 0.75, 0.5) AS 'three quarters'
END
