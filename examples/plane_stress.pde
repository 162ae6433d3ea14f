TITLE 'A plate stretched by an end load'
{ Plane stress in the unit square, E = 1 and Poisson ratio nu = 0.3, written for the
  displacement U = (ux, uy). The left edge is held at the displacement of a uniform
  stretch, the right edge carries the end load s = 0.01 along x, and the top and
  bottom edges are free: the same traction-free condition is written on both.
  Known answer: the uniform stretch ux = s*x, uy = -nu*s*y, so ux = 0.01 at the loaded
  end and uy = -0.003 along the top. Linear cells hold it exactly. }
VARIABLES
  U = VECTOR(ux, uy)
DEFINITIONS
  nu = 0.3
  s = 0.01
  C = 1/(1 - nu^2)
  sx = C*(dx(ux) + nu*dy(uy))
  sy = C*(nu*dx(ux) + dy(uy))
  txy = (dy(ux) + dx(uy))/(2*(1 + nu))
EQUATIONS
  ux: dx(sx) + dy(txy) = 0
  uy: dx(txy) + dy(sy) = 0
BOUNDARIES
  REGION 'plate'
    START(0, 0)
    NATURAL(U) = vector(0, 0)
    LINE TO (1, 0)
    NATURAL(U) = vector(s, 0)
    LINE TO (1, 1)
    NATURAL(U) = vector(0, 0)
    LINE TO (0, 1)
    VALUE(U) = vector(0, -nu*s*y)
    LINE TO CLOSE
PLOTS
  SUMMARY PRINT
    REPORT val(ux, 1, 0.5) AS 'end'
    REPORT val(uy, 0.5, 1) AS 'top'
END
