TITLE 'Modes of a rectangular membrane'
{ A membrane on the rectangle 0 < x < 2, 0 < y < 1, held at its rim, vibrates in
  the modes of  div(grad(u)) + lambda*u = 0,  u = 0 on the boundary.
  The modes are sin(m pi x/2) sin(n pi y) with the eigenvalues
    lambda = pi^2 (m^2/4 + n^2):
  12.337006 (1,1), 19.739209 (2,1), 32.076214 (3,1), 41.945968 (1,2), 49.348022 (4,1),
  so lambda/pi^2 is 1.25, 2, 3.25, 4.25 and 5. Mode (m, n) has m humps along
  y = 0.5 and n across. }
SELECT
  modes = 5
  errlim = 1e-4
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
BOUNDARIES
  REGION 'membrane'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u)
  ELEVATION(u) FROM (0, 0.5) TO (2, 0.5)
  SUMMARY PRINT
    REPORT lambda AS 'lambda'
    REPORT lambda/pi^2 AS 'over pi^2'
  MODE_SUMMARY PRINT
    REPORT lambda AS 'lambda'
    REPORT integral(dx(u)^2 + dy(u)^2)/integral(u^2) AS 'quotient'
END
