TITLE 'Mode shapes of a square drum'
{ The square membrane of drum_modes, with pictures of its modes:
    del2(u) + lambda*u = 0,  u = 0 on the rim of the unit square.
  The eigenvalues are (m^2 + n^2) pi^2: 2 pi^2 = 19.739, 5 pi^2 = 49.348 twice,
  then 8 pi^2 = 78.957. Each plot below is drawn once per mode and titled
  with " #" and the mode; the first mode is sin(pi x) sin(pi y), one hump. }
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
PLOTS
  CONTOUR(u)
  SURFACE(u)
  ELEVATION(u) FROM (0, 0.5) TO (1, 0.5)
END
