TITLE 'Laplace on the L-shape with the corner singularity'
{ div(grad(u)) = 0 with u = r^(2/3) sin(2 theta/3) on the boundary, the re-entrant
  corner at the origin. Known answer: u = r^(2/3) sin(2 theta/3) everywhere;
  the report is the true L2 error. }
SELECT
  errlim = ERRLIM_HERE
  threads = THREADS_HERE
VARIABLES
  u
DEFINITIONS
  r = sqrt(x^2 + y^2)
  theta = if atan2(y, x) < 0 then atan2(y, x) + 2*pi else atan2(y, x)
  exact = r^(2.0/3)*sin(2.0*theta/3)
EQUATIONS
  u: div(grad(u)) = 0
BOUNDARIES
  REGION 'plate'
    START(0, 0)
    VALUE(u) = exact
    LINE TO (1, 0) TO (1, 1) TO (-1, 1) TO (-1, -1) TO (0, -1) TO CLOSE
PLOTS
  TABLE_HERE
  SUMMARY EXPORT
  REPORT sqrt(integral((u - exact)^2)) AS 'TRUEERR'
END
