TITLE 'Axisymmetric modes of a closed can'
{ A can of radius 1 and height 1, held at 0 on its whole surface, its modes that do not
  turn about the axis: div(grad(u)) + lambda*u = 0 in R and Z with the axis R = 0 free.
  Known answer: u = J0(j R) sin(n pi Z) with j a zero of the Bessel function J0
  (2.4048256, 5.5200781), so lambda = j^2 + (n pi)^2: 15.652790, 40.340867, 45.261604,
  69.949680. The SUMMARY reads each mode at two radii: their ratio is J0(j/2), 0.66993
  for the first zero and -0.16840 for the second, whatever the mode's scale and sign. }
SELECT
  modes = 4
  errlim = 1e-4
COORDINATES
  ycylinder('R', 'Z')
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
BOUNDARIES
  REGION 'can'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1)
    NATURAL(u) = 0     { the axis }
    LINE TO CLOSE
PLOTS
  SUMMARY PRINT
    REPORT lambda
    REPORT val(u, 0.5, 0.25)/val(u, 0, 0.25) AS 'ratio'
END
