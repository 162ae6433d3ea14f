TITLE 'A quadratic field in the unit cube'
{ div(grad(u)) = 6 in the unit cube, u = x^2 + y^2 + z^2 on every face.
  Known answer: u = x^2 + y^2 + z^2, which quadratic cells hold exactly, so one
  grid is enough. }
SELECT
  ngrid = 3
  regrid = off
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  div(grad(u)) = 6
EXTRUSION
  z = 0, 1
BOUNDARIES
  REGION 'cube'
    SURFACE 1 VALUE(u) = x^2 + y^2
    SURFACE 2 VALUE(u) = x^2 + y^2 + 1
    START(0, 0)
    VALUE(u) = x^2 + y^2 + z^2
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
END
