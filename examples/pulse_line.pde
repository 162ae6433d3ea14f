TITLE 'A pulse carried along a line'
{ A Gaussian pulse of width w rides a stream of speed c and spreads by diffusion D:
      dt(u) + c dx(u) = D dxx(u)   on 0 < x < 1.
  Known answer: u = (w/s) exp(-((x - 0.2 - c t)/s)^2) with s^2 = w^2 + 4 D t.
  At t = 0.5 the peak is at x = 0.7 with height w/s = 0.05/sqrt(0.0045) = 0.745356.
  The history of u at x = 0.7 stays within ERRLIM of the known answer (u ranges over
  0 to 1). The mesh follows the pulse: cells are split ahead of it and joined again
  behind it, so the cell count stays near what the pulse needs (with merge = off the
  cells behind it would stay).
  ERRLIM is what the answer must meet, but a travelling pulse carries every error along
  with it: the error left in a cell rides downstream, and the errors of the run's four
  hundred-odd steps add up. So cells are split (XERRLIM) and steps held (TERRLIM) far
  below ERRLIM. Streamline upwinding is switched off: it steadies a coarse mesh, but it
  weights the stream and not the diffusion, an error of its own larger than ERRLIM here;
  third-order steps keep the pulse in phase. }
COORDINATES
  cartesian1
SELECT
  ngrid = 5
  errlim = 3e-4
  xerrlim = 1e-5     { split cells well below ERRLIM: their errors travel with the pulse }
  terrlim = 1e-5     { each step's time error; they add up over the run }
  torder = 3
  upwind = off
  smoothinit = off   { start from the pulse exactly as given }
VARIABLES
  u
DEFINITIONS
  c = 1
  D = 1e-3
  w = 0.05
  s = sqrt(w^2 + 4*D*t)
  exact = w/s*exp(-((x - 0.2 - c*t)/s)^2)
INITIAL VALUES
  u = exact
EQUATIONS
  dt(u) + c*dx(u) = D*dxx(u)
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = exact
    LINE TO (1) POINT VALUE(u) = exact
TIME 0 TO 0.5
HISTORIES
  HISTORY(u, exact) AT (0.7) PRINT
END
