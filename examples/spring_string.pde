TITLE 'A string held on a spring at one end'
{ u'' + lambda*u = 0 on 0 < x < 1, fixed at x = 0; at x = 1 a spring of stiffness h
  pulls the string back: u'(1) = -h u(1), which NATURAL(u) gives as the outward
  flux. Solved once for each stiffness h = 0, 1, 10; each mode's eigenvalue is
  lambda = w^2 with w a root of  w cos(w) + h sin(w) = 0:
    h = 0  (a free end):  (k - 1/2)^2 pi^2 = 2.4674011, 22.206610, 61.685028
    h = 1:                4.1158584, 24.139342, 63.659107
    h = 10 (nearly held): 8.1954669, 33.184028, 75.834730
  The history of lambda against the stages is printed for each mode
  (spring_string.p01), and the mode list of the last stage checks the root. }
COORDINATES
  cartesian1
SELECT
  modes = 3
  errlim = 1e-5
VARIABLES
  u
DEFINITIONS
  h = STAGED(0, 1, 10)
EQUATIONS
  u: dxx(u) + lambda*u = 0
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = 0
    LINE TO (1) POINT NATURAL(u) = -h*u
PLOTS
  HISTORY(lambda) PRINT
  SUMMARY PRINT
    REPORT h AS 'stiffness'
    REPORT sqrt(lambda)*cos(sqrt(lambda)) + h*sin(sqrt(lambda)) AS 'root'
END
