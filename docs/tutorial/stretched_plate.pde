TITLE 'A plate pulled at its ends'
{ Plane stress in the unit square, Young's modulus 1 and Poisson ratio nu = 0.3; the
  unknown is the displacement U = (ux, uy), a vector of two fields, each with its own
  equation of balance.  The left edge slides along x = 0, the corner (0, 0) is pinned
  so that the plate cannot drift, the right edge is pulled with the stress s = 0.01
  and the top and bottom are free.
  The plate stretches evenly: ux = s x, uy = -nu s y, so the right edge moves out by
  0.01 and the top comes down by 0.003. }
VARIABLES
  U = VECTOR(ux, uy)
DEFINITIONS
  nu = 0.3
  s = 0.01
  C = 1/(1 - nu^2)
  sx = C*(dx(ux) + nu*dy(uy))      { the stresses of the displacement }
  sy = C*(nu*dx(ux) + dy(uy))
  txy = (dy(ux) + dx(uy))/(2*(1 + nu))
EQUATIONS
  ux: dx(sx) + dy(txy) = 0
  uy: dx(txy) + dy(sy) = 0
BOUNDARIES
  REGION 'plate'
    START(0, 0)
    POINT VALUE(uy) = 0
    NATURAL(U) = vector(0, 0)
    LINE TO (1, 0)
    NATURAL(U) = vector(s, 0)
    LINE TO (1, 1)
    NATURAL(U) = vector(0, 0)
    LINE TO (0, 1)
    VALUE(ux) = 0 NATURAL(uy) = 0
    LINE TO CLOSE
PLOTS
  GRID(x + 10*ux, y + 10*uy) AS 'the plate, its stretch drawn ten times' PNG(640)
  SUMMARY PRINT
    REPORT val(ux, 1, 0.5) AS 'right edge'
    REPORT val(uy, 0.5, 1) AS 'top'
END
