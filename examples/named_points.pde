TITLE 'One point under two names'
{ A cascaded definition names one point twice: probe = centre = POINT(0.3, 0.6)
  makes both names that point, and either serves wherever a point is asked for.
  u = k*(x + 2*y) solves div(grad(u)) = 0 with that value on the edges; k is 1
  in the first stage and 2 in the second.
  Known answers: at (0.3, 0.6) u = 1.5*k, so the history at either name holds
  1.5 and 3 against the stages 1 and 2 (named_points.p03); the summary reads
  u = 1.5*k at both names and the coordinates 0.3 and 0.6 (named_points_k.p01);
  the elevation from probe to (1, 1) is sqrt(0.65) = 0.806226 long, runs from
  u = 1.5*k to 3*k and integrates to 2.25*k*sqrt(0.65) (named_points_k.p02). }
SELECT
  stages = 2
  ngrid = 2
VARIABLES
  u
DEFINITIONS
  k = STAGED(1, 2)
  probe = centre = POINT(0.3, 0.6)
EQUATIONS
  u: div(grad(u)) = 0
BOUNDARIES
  REGION 1
    START(0, 0)
    VALUE(u) = k*(x + 2*y)
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY PRINT
    REPORT val(u, probe) AS 'probe'
    REPORT val(u, centre) AS 'centre'
    REPORT xcomp(centre) AS 'x'
    REPORT ycomp(probe) AS 'y'
  ELEVATION(u) FROM probe TO (1, 1) PRINT
HISTORIES
  HISTORY(u) AT probe AT centre PRINT
END
