TITLE 'A ring with heat let in through its rim'
{ The ring 1 < r < 2 around a hole: its inner edge held at u = 0, a flux of 1 per unit
  length let in through its outer edge (NATURAL(u) = 1), no source. Both edges are
  arcs; refinement puts every new boundary node on them, so the answer comes as close
  as ERRLIM asks. Known answer: u = 2 ln(r), 2 ln(1.5) = 0.810930 at r = 1.5 and
  2 ln(2) = 1.386294 on the rim; the heat let in, 4 pi, leaves through the hole. }
SELECT
  errlim = 3e-6
VARIABLES
  u
EQUATIONS
  div(grad(u)) = 0
BOUNDARIES
  REGION 'ring'
    START 'rim' (2, 0)
    NATURAL(u) = 1
    ARC(CENTER = 0, 0) ANGLE = 360
    START 'hole' (1, 0)
    VALUE(u) = 0
    ARC(CENTER = 0, 0) ANGLE = -360
PLOTS
  CONTOUR(u)
  ELEVATION(u, 2*ln(x)) FROM (1, 0) TO (2, 0)
  SUMMARY PRINT
    REPORT val(u, 1.5, 0) AS 'at r = 1.5'
    REPORT val(u, 2, 0) AS 'on the rim'
    REPORT bintegral(normal(grad(u)), 'hole') AS 'heat out through the hole'
    REPORT integral(1) AS 'area'
END
