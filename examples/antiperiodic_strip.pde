TITLE 'A strip antiperiodic in x'
{ div(grad(u)) + f = 0 on the unit square, u = 0 on the bottom and top walls; the
  right side x = 1 carries ANTIPERIODIC(x - 1): u there is minus u on the left side,
  and so is its flux.
  With f chosen for it the known answer is u = y (1 - y) cos(pi x - pi/4), whose
  slope across the seam is not 0: 0.176777 at (0, 0.5), -0.176777 at (1, 0.5),
  0.25 at (0.25, 0.5) and 0 at (0.75, 0.5). }
VARIABLES
  u
DEFINITIONS
  f = (2 + pi^2*y*(1 - y))*cos(pi*x - pi/4)
EQUATIONS
  u: div(grad(u)) + f = 0
BOUNDARIES
  REGION 'strip'
    START(0, 0)
    VALUE(u) = 0 LINE TO (1, 0)
    ANTIPERIODIC(x - 1) LINE TO (1, 1)
    VALUE(u) = 0 LINE TO (0, 1)
    NATURAL(u) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(u)
  SUMMARY PRINT
    REPORT val(u, 0, 0.5) AS 'left'
    REPORT val(u, 1, 0.5) AS 'right'
    REPORT val(u, 0.25, 0.5) AS 'quarter'
    REPORT val(u, 0.75, 0.5) AS 'three quarters'
END
