TITLE 'Poisson in the unit cube on a fixed mesh'
{ -div(grad(u)) = 3 pi^2 sin(pi x) sin(pi y) sin(pi z), u = 0 on every face.
  Known answer: u = sin(pi x) sin(pi y) sin(pi z); the report is the true L2 error. }
SELECT
  ngrid = NGRID_HERE
  regrid = off
  threads = THREADS_HERE
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  exact = sin(pi*x)*sin(pi*y)*sin(pi*z)
EQUATIONS
  u: div(grad(u)) + 3*pi^2*exact = 0
EXTRUSION
  z = 0, 1
BOUNDARIES
  REGION 'cube'
    SURFACE 1 VALUE(u) = 0
    SURFACE 2 VALUE(u) = 0
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  TABLE_HERE
  SUMMARY EXPORT
  REPORT sqrt(integral((u - exact)^2)) AS 'TRUEERR'
END
