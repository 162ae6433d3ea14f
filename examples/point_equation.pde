TITLE 'A point equation beside a field'
{ u solves -div(grad(u)) = 4 on the unit disk with u = 0 on its rim, so u = 1 - r^2;
  w = u^2 is an equation without derivatives, solved node by node. Known answer:
  w = (1 - r^2)^2, and w equals u^2 at every node. }
SELECT
  pointeqs
VARIABLES
  u
  w
EQUATIONS
  u: div(grad(u)) + 4 = 0
  w: w - u^2 = 0
BOUNDARIES
  REGION 'disk'
    START(1, 0)
    VALUE(u) = 0
    ARC(CENTER = 0, 0) ANGLE = 360
END
