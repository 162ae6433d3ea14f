TITLE 'Heat source in a disk'
{ A disk of radius 1 with a uniform source 4 and its rim held at 0:
    div(grad(temp)) + 4 = 0,  temp = 0 at r = 1.
  Known answer: temp = 1 - r^2, 1 at the centre. The rim is an arc: the mesh follows
  it with curved cells. }
VARIABLES
  temp
EQUATIONS
  div(grad(temp)) + 4 = 0
BOUNDARIES
  REGION 'disk'
    START(1, 0)
    VALUE(temp) = 0
    ARC(CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(temp)
  ELEVATION(temp, 1 - x^2) FROM (-1, 0) TO (1, 0)
  REPORT val(temp, 0, 0) AS 'centre'
END
