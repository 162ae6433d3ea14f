TITLE 'A layer that closes over half the plan'
{ A box 0 < x < 1, 0 < y < 1, 0 < z < 2 in two layers. The surface between them is
  z = 2 (x - 1/2) over the right half and would dip below the bottom over the left
  half: there the lower layer is MERGEd away, so the middle surface lies on the bottom
  and the upper layer fills the whole height. The answer u = z^2 - x^2 is held on the
  top and on the side walls; the bottom is insulated, as the answer is there. It is
  quadratic, so the quadratic cells give it at every point:
    0.9375 at (1/4, 1/2, 1), 0.4375 at (3/4, 1/2, 1), -0.0625 at (1/4, 1/2, 0)
    and -0.5 at (3/4, 1/2, 1/4), in the lower layer. }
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
  z = 0, 2*(x - 0.5), 2
BOUNDARIES
  SURFACE 3 VALUE(u) = exact
  REGION 'right'
    START(0.5, 0) VALUE(u) = exact LINE TO (1, 0) TO (1, 1) TO (0.5, 1) TO CLOSE
  REGION 'left'
    LAYER 1 MERGE
    START(0, 0) VALUE(u) = exact LINE TO (0.5, 0) TO (0.5, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON y = 0.5
  SUMMARY PRINT
    REPORT val(u, 0.25, 0.5, 1) AS 'left middle'
    REPORT val(u, 0.75, 0.5, 1) AS 'right middle'
    REPORT val(u, 0.25, 0.5, 0) AS 'left bottom'
    REPORT val(u, 0.75, 0.5, 0.25) AS 'right lower layer'
END
