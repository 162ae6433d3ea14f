TITLE 'A flux-free square fixed by its boundary mean'
{ -div(grad(u)) = pi^2 cos(pi x) on the unit square with no flux across any edge.
  The natural conditions leave u free up to a constant; the constraint that u
  integrates to 4 around the boundary fixes it. cos(pi x) integrates to 0 around the
  boundary (1 up the left edge, -1 up the right one), so the constant is 1.
  Known answer: u = 1 + cos(pi x): 1 at the centre, 2 on the left edge. }
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) + pi^2*cos(pi*x) = 0
CONSTRAINTS
  BINTEGRAL(u) = 4
BOUNDARIES
  REGION 'square'
    START(0, 0)
    NATURAL(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY PRINT
    REPORT val(u, 0.5, 0.5) AS 'centre'
    REPORT val(u, 0, 0.5) AS 'left'
END
