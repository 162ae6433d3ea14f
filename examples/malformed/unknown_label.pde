TITLE 'a path that uses a label never made'
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
BOUNDARIES
  REGION 1
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0)
    USE 'rim' LINE TO (1, 1) TO (0, 1) TO CLOSE
END
