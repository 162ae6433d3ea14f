TITLE 'Conductivity that grows with temperature'
{ A disc of radius 1 with a uniform source, its rim at 0, whose conductivity
  k = 1 + u grows with the temperature u: a nonlinear equation, solved by Newton's
  method from the start u = 0.
    div((1 + u) grad(u)) + 4 = 0,  u = 0 at r = 1.
  With w = u + u^2/2, div(grad(w)) + 4 = 0, so w = 1 - r^2 and
    u = sqrt(3 - 2 r^2) - 1,
  sqrt(3) - 1 = 0.732051 in the middle. }
SELECT
  errlim = 1e-4
VARIABLES
  u
DEFINITIONS
  k = 1 + u
EQUATIONS
  u: div(k*grad(u)) + 4 = 0
BOUNDARIES
  REGION 'disc'
    START(1, 0)
    VALUE(u) = 0
    ARC(CENTER = 0, 0) ANGLE = 360
PLOTS
  ELEVATION(u, sqrt(3 - 2*x^2) - 1) FROM (-1, 0) TO (1, 0) PNG(640)
  SUMMARY PRINT
    REPORT val(u, 0, 0) AS 'middle'
    REPORT sqrt(3) - 1 AS 'closed form'
END
