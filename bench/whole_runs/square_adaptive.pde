TITLE 'Poisson on the unit square, refined from ERRLIM'
{ -div(grad(u)) = 2 pi^2 sin(pi x) sin(pi y), u = 0 on the edges.
  Known answer: u = sin(pi x) sin(pi y); the report is the true L2 error. }
SELECT
  errlim = ERRLIM_HERE
  threads = THREADS_HERE
VARIABLES
  u
DEFINITIONS
  exact = sin(pi*x)*sin(pi*y)
EQUATIONS
  u: div(grad(u)) + 2*pi^2*exact = 0
BOUNDARIES
  REGION 'square'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  TABLE_HERE
  SUMMARY EXPORT
  REPORT sqrt(integral((u - exact)^2)) AS 'TRUEERR'
END
