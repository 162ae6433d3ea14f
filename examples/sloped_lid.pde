TITLE 'A box under a sloping lid'
{ The box over the unit square, from the floor z = 0 up to the lid z = 1 + 0.5 x, held
  at u = z on every wall, so that u = z inside. The lid is longer than the square it
  covers by the factor sqrt(1 + 0.5^2): its area is sqrt(1.25) = 1.118034, and u, which
  is 1 + 0.5 x there, integrates over it to 1.25 sqrt(1.25) = 1.397542. The floor's
  area is 1. Each contour states its integral on its picture (sloped_lid_01.eps to
  sloped_lid_03.eps). }
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  div(grad(u)) = 0
EXTRUSION
  z = 0, 1 + 0.5*x
BOUNDARIES
  REGION 'box'
    SURFACE 1 VALUE(u) = z
    SURFACE 2 VALUE(u) = z
    START(0, 0)
    VALUE(u) = z
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(1) ON SURFACE 2 EPS(1024)
  CONTOUR(u) ON SURFACE 2 EPS(1024)
  CONTOUR(1) ON SURFACE 1 EPS(1024)
END
