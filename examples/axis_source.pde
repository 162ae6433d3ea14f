TITLE 'A point source at the centre of a grounded ball'
{ A ball of radius 1 held at u = 0 on its surface, with a source of strength 1 at its
  centre and none elsewhere: div(grad(u)) = 0 and POINT LOAD(u) = 1 at the centre.
  In R and Z the ball is a half disk; the centre lies on the axis R = 0, where the
  point stands for a true point, not a ring. Known answer: the field of a point charge
  less its value on the surface, u = (1/r - 1)/(4 pi) with r = sqrt(R^2 + Z^2):
  1/(4 pi) = 0.0795775 at r = 1/2 and 3/(4 pi) = 0.238732 at r = 1/4. The whole
  source, 1, leaves through the surface. }
SELECT
  errlim = 1e-4
COORDINATES
  ycylinder('R', 'Z')
VARIABLES
  u
EQUATIONS
  div(grad(u)) = 0
BOUNDARIES
  REGION 'ball'
    START 'surface' (0, -1)
    VALUE(u) = 0
    ARC(CENTER = 0, 0) ANGLE = 180
    NATURAL(u) = 0     { the axis }
    LINE TO (0, 0)
    POINT LOAD(u) = 1
    LINE TO CLOSE
PLOTS
  CONTOUR(u)
  ELEVATION(u, (1/sqrt(R^2 + Z^2) - 1)/(4*pi)) FROM (0.05, 0) TO (1, 0)
  SUMMARY PRINT
    REPORT val(u, 0.5, 0) AS 'at r = 1/2'
    REPORT val(u, 0, 0.25) AS 'at r = 1/4 on the axis'
    REPORT -surf_integral(normal(grad(u)), 'surface') AS 'leaving the ball'
END
