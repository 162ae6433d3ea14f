TITLE 'Modes of a round drum'
{ The vibration modes of a membrane on the unit disk, held at its rim:
    del2(u) + lambda*u = 0,  u = 0 on the circle.
  The eigenvalues are the squares of the zeros of the Bessel functions J0, J1, J2:
    5.783186 (J0), 14.681971 twice (J1), 26.374616 twice (J2), 30.471262 (J0),
  a pair for every mode that turns about the centre. }
SELECT
  modes = 6
  errlim = 1e-4
VARIABLES
  u
EQUATIONS
  u: del2(u) + lambda*u = 0
BOUNDARIES
  REGION 'drum'
    START(1, 0)
    VALUE(u) = 0
    ARC(CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(u)
END
