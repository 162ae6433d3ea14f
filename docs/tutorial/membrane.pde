TITLE 'A membrane under uniform pressure'
{ A round membrane of radius 1, held at its rim, under a uniform pressure:
    div(grad(u)) + 4 = 0,  u = 0 at r = 1.
  Its deflection is u = 1 - r^2: 1 in the middle. }
SELECT
  errlim = 1e-4
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) + 4 = 0
BOUNDARIES
  REGION 'membrane'
    START(1, 0)
    VALUE(u) = 0
    ARC(CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(u) PNG(640)
  SUMMARY PRINT
    REPORT val(u, 0, 0) AS 'middle'
    REPORT val(u, 0.5, 0) AS 'half radius'
END
