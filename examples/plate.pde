TITLE 'Plate with a polynomial source'
{ Steady conduction in the unit square, held at 0 on its edges:
    div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0.
  The answer is u = x*(1-x)*y*(1-y): 1/16 at the centre, 1/36 over the square.
  The table plate.tbl01 holds u on a 5 x 5 grid; the summary's print file
  plate.p01 holds the centre value and the integral. }
SELECT
  errlim = 1e-4
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0
BOUNDARIES
  REGION 'plate'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  TABLE(u) POINTS = 5
  SUMMARY PRINT
    REPORT val(u, 0.5, 0.5) AS 'centre'
    REPORT integral(u) AS 'total'
END
