TITLE 'A control that sets the centre temperature'
{ A strip between two walls held at 0, x = 0 and x = 1, its top and bottom
  insulated, is heated by a source 2 c^2 whose strength c is unknown:
    div(grad(u)) + 2*c^2 = 0  gives  u = c^2 x (1 - x).
  The global variable c is found so that the temperature at the centre meets the
  target: VAL(u, 0.5, 0.5) = 1, so c^2/4 = 1 and c = 2, u = 4 x (1 - x).
  The equation of c reads the field at one point, so its Jacobian holds the
  derivatives of that value by the nodal values around the point; with them
  Newton's method converges quadratically from c = 1. }
SELECT
  rematrix
VARIABLES
  u
GLOBAL VARIABLES
  c
DEFINITIONS
  target = 1
INITIAL VALUES
  c = 1
EQUATIONS
  u: div(grad(u)) + 2*c^2 = 0
  c: val(u, 0.5, 0.5) - target = 0
BOUNDARIES
  REGION 'strip'
    START(0, 0)
    NATURAL(u) = 0 LINE TO (1, 0)
    VALUE(u) = 0 LINE TO (1, 1)
    NATURAL(u) = 0 LINE TO (0, 1)
    VALUE(u) = 0 LINE TO CLOSE
PLOTS
  ELEVATION(u, 4*x*(1 - x)) FROM (0, 0.5) TO (1, 0.5)
  SUMMARY PRINT
    REPORT c AS 'control'
    REPORT val(u, 0.5, 0.5) AS 'centre'
END
