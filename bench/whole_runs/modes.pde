TITLE 'First five modes of the unit square'
{ del2(u) + lambda u = 0, u = 0 on the edges. Known answer: (m^2 + n^2) pi^2:
  2, 5, 5, 8, 10 times pi^2; the benchmark reads them from the .eig file. A fixed
  seed makes the start vectors, and so every run, the same. }
SELECT
  modes = 5
  random_seed = 1
  errlim = ERRLIM_HERE
  threads = THREADS_HERE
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
