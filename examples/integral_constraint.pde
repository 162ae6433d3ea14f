TITLE 'Natural boundaries and an integral constraint'
{ -div(grad(u)) = pi^2 cos(pi x) on the unit square with no flux across any edge.
  Natural conditions alone leave u free up to a constant; the constraint that u
  integrates to 0 removes it. Known answer: u = cos(pi x). }
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) + pi^2*cos(pi*x) = 0
CONSTRAINTS
  INTEGRAL(u) = 0
BOUNDARIES
  REGION 'square'
    START(0, 0)
    NATURAL(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
END
