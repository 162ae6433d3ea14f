TITLE 'A variable on the vertices only'
{ v is declared SIMPLEX: on the quadratic mesh it is linear on every cell, each midside
  value the mean of its ends. It starts from a curved field and solves v - x = 0. }
VARIABLES
  u
  v(SIMPLEX)
INITIAL VALUES
  v = sin(3*x)*cos(2*y)
EQUATIONS
  u: div(grad(u)) + 1 = 0
  v: div(grad(v)) = 0
BOUNDARIES
  REGION 'square'
    START(0, 0)
    VALUE(u) = 0
    VALUE(v) = x + y
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
END
