TITLE 'Modes of a square drum'
{ The vibration modes of a unit square membrane held at its rim:
    del2(u) + lambda*u = 0,  u = 0 on the boundary.
  The eigenvalues are (m^2 + n^2) pi^2: 2 pi^2, 5 pi^2 twice, then 8 pi^2. }
SELECT
  modes = 4
  errlim = 1e-4
VARIABLES
  u
EQUATIONS
  u: del2(u) + lambda*u = 0
BOUNDARIES
  REGION 'membrane'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
END
