TITLE 'A lower layer merged away under a square hole'
{ A box 0 < x < 1, 0 < y < 1, 0 < z < 2 in two layers split by the surface z = 1.
  Under the square 0.3 < x < 0.7, 0.3 < y < 0.7 the lower layer is MERGEd away: there
  the middle surface lies on the bottom and the upper layer fills the whole height, so
  at the square's rim the middle surface steps down from z = 1 to z = 0. The mesher
  takes the step within the middle surface's first row of cells beside the rim.
  The answer u = z^2 - x^2 is held on the top, on the bottom outside the square and on
  the side walls; the bottom under the square is insulated, as the answer is there.
  It is quadratic, so the quadratic cells give it at every point:
    -0.25 at (1/2, 1/2, 0) under the square, 0 at (1/2, 1/2, 1/2) above it,
    0.24 at (0.1, 1/2, 1/2) in the lower layer and 2.21 at (0.2, 0.2, 1.5). }
SELECT
  ngrid = 6
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  exact = z^2 - x^2
EQUATIONS
  div(grad(u)) = 0
EXTRUSION
  z = 0, 1, 2
BOUNDARIES
  SURFACE 1 VALUE(u) = exact
  SURFACE 3 VALUE(u) = exact
  REGION 'box'
    START(0, 0) VALUE(u) = exact LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
  REGION 'hole'
    LAYER 1 MERGE
    START(0.3, 0.3) LINE TO (0.7, 0.3) TO (0.7, 0.7) TO (0.3, 0.7) TO CLOSE
PLOTS
  CONTOUR(u) ON y = 0.5
  SUMMARY PRINT
    REPORT val(u, 0.5, 0.5, 0) AS 'hole bottom'
    REPORT val(u, 0.5, 0.5, 0.5) AS 'above the hole'
    REPORT val(u, 0.1, 0.5, 0.5) AS 'lower layer'
    REPORT val(u, 0.2, 0.2, 1.5) AS 'upper layer'
END
