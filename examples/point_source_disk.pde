TITLE 'A point source at the centre of a disk'
{ A plate, the unit disk, held at u = 0 on its rim, with a source of strength 2 pi
  at the one point of its centre, put there by a NODE POINT with a POINT LOAD:
  div(grad(u)) = 0 elsewhere, so u = -ln(r): 0.693147 at r = 1/2, 1.386294 at
  r = 1/4. The heat put in leaves through the rim, 2 pi = 6.283185 in all. The
  field is singular at the source: refinement gathers cells around it. }
SELECT
  errlim = 1e-4
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) = 0
BOUNDARIES
  REGION 'plate'
    START 'rim' (1, 0)
    VALUE(u) = 0
    ARC(CENTER = 0, 0) ANGLE = 360
    NODE POINT (0, 0) POINT LOAD(u) = 2*pi
PLOTS
  CONTOUR(u)
  SUMMARY PRINT
    REPORT val(u, 0.5, 0) AS 'at r = 1/2'
    REPORT val(u, 0, 0.25) AS 'at r = 1/4'
    REPORT bintegral(-normal(grad(u)), 'rim') AS 'leaving the rim'
END
