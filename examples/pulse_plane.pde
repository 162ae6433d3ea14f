TITLE 'A pulse carried across a strip'
{ A round Gaussian pulse of width w rides a stream of speed c along the strip
  0 < x < 1, 0 < y < 0.4, and spreads by diffusion D:
      dt(u) + c dx(u) = D div(grad(u)).
  Known answer: u = (w^2/s2) exp(-((x - 0.2 - c t)^2 + (y - 0.2)^2)/s2) with
  s2 = w^2 + 4 D t. At t = 0.6 the peak is at (0.8, 0.2) with height
  w^2/s2 = 0.0036/0.006 = 0.6; the history of u there stays within ERRLIM of the known
  answer (u ranges over 0 to 1). The mesh follows the pulse: cells are split ahead of it
  and joined again behind it (with merge = off the cells behind it would stay).
  As on the line, the errors of cells and steps travel with the pulse and add up, so
  cells are split and steps held at a tenth of ERRLIM, with upwinding off and
  third-order steps. }
SELECT
  ngrid = 3
  errlim = 3e-3
  xerrlim = 3e-4     { split cells at a tenth of ERRLIM: their errors travel with the pulse }
  terrlim = 3e-4     { each step's time error; they add up over the run }
  torder = 3
  upwind = off
  smoothinit = off   { start from the pulse exactly as given }
VARIABLES
  u
DEFINITIONS
  c = 1
  D = 1e-3
  w = 0.06
  s2 = w^2 + 4*D*t
  exact = w^2/s2*exp(-((x - 0.2 - c*t)^2 + (y - 0.2)^2)/s2)
INITIAL VALUES
  u = exact
EQUATIONS
  dt(u) + c*dx(u) = D*div(grad(u))
BOUNDARIES
  REGION 1
    START(0, 0)
    VALUE(u) = exact
    LINE TO (1, 0) TO (1, 0.4) TO (0, 0.4) TO CLOSE
TIME 0 TO 0.6
HISTORIES
  HISTORY(u, exact) AT (0.8, 0.2) PRINT
END
