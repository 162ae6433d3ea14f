TITLE 'A pulse carried through a box'
{ A round Gaussian pulse of width w rides a stream of speed c through the box
  0 < x < 1, 0 < y < 0.3, 0 < z < 0.3 and spreads by diffusion D:
      dt(u) + c dx(u) = D div(grad(u)).
  Known answer: u = (w^2/s2)^1.5 exp(-((x - 0.2 - c t)^2 + (y - 0.15)^2 + (z - 0.15)^2)/s2)
  with s2 = w^2 + 4 D t. At t = 0.4 the peak passes (0.6, 0.15, 0.15) with height
  (0.01/0.0116)^1.5 = 0.80045; on this coarse error limit the history there stays
  within 0.1 of it. The tetrahedra are split ahead of the pulse and joined again
  behind it. }
SELECT
  ngrid = 2
  errlim = 5e-3
  smoothinit = off   { start from the pulse exactly as given }
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  c = 1
  D = 1e-3
  w = 0.1
  s2 = w^2 + 4*D*t
  exact = (w^2/s2)^1.5*exp(-((x - 0.2 - c*t)^2 + (y - 0.15)^2 + (z - 0.15)^2)/s2)
INITIAL VALUES
  u = exact
EQUATIONS
  dt(u) + c*dx(u) = D*div(grad(u))
EXTRUSION
  z = 0, 0.3
BOUNDARIES
  SURFACE 1 VALUE(u) = exact
  SURFACE 2 VALUE(u) = exact
  REGION 1
    START(0, 0)
    VALUE(u) = exact
    LINE TO (1, 0) TO (1, 0.3) TO (0, 0.3) TO CLOSE
TIME 0 TO 0.5
HISTORIES
  HISTORY(u) AT (0.6, 0.15, 0.15) PRINT
END
