TITLE 'Modes of an insulated square'
{ The unit square with insulated walls, NATURAL(u) = 0 all round: -div(grad(u)) = mu*u
  has the modes cos(m pi x) cos(n pi y) with mu = (m^2 + n^2) pi^2, and the first of
  them, the constant, has mu = 0. Inverse iteration cannot reach a zero eigenvalue, so
  the equation is written with a shift: with (lambda - 1) for lambda, lambda = mu + 1.
  Known answer: lambda = 1, 1 + pi^2 twice, 1 + 2 pi^2 (1, 10.869604, 10.869604,
  20.739209). }
SELECT
  modes = 4
  errlim = 1e-4
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) + (lambda - 1)*u = 0
BOUNDARIES
  REGION 'square'
    START(0, 0)
    NATURAL(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY PRINT
    REPORT lambda
    REPORT lambda - 1 AS 'mu'
END
