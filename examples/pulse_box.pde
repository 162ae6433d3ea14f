TITLE 'A heat pulse spreading through a box'
{ A sharp pulse of heat at a corner of the unit cube spreads by diffusion:
      dt(u) = div(grad(u)).
  Known answer (the heat kernel, started at width 2 sqrt(t0)):
      u = (t0/(t + t0))^1.5 exp(-(x^2 + y^2 + z^2)/(4 (t + t0))),   t0 = 0.01.
  The cube is one eighth of the whole pulse: the three faces through the corner
  are planes of symmetry (no flux), the three far faces hold the known answer.
  At the corner the peak falls as (t0/(t + t0))^1.5, to (0.01/0.31)^1.5 = 0.005794
  at t = 0.3; the history there stays within ERRLIM of the known answer (u ranges
  over 0 to 1).
  The mesh follows the pulse: at the start the tetrahedra are split small around the
  corner, and as the pulse flattens they are joined again (with merge = off they
  would stay). As in the travelling pulses, cells are split and steps held at a
  tenth of ERRLIM, since the errors of cells and steps add up over the run. }
SELECT
  ngrid = 2
  errlim = 1e-2
  xerrlim = 1e-3     { split cells at a tenth of ERRLIM }
  terrlim = 1e-3     { each step's time error; they add up over the run }
  smoothinit = off   { start from the pulse exactly as given }
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  t0 = 0.01
  exact = (t0/(t + t0))^1.5*exp(-(x^2 + y^2 + z^2)/(4*(t + t0)))
INITIAL VALUES
  u = exact
EQUATIONS
  dt(u) = div(grad(u))
EXTRUSION
  z = 0, 1
BOUNDARIES
  SURFACE 1 NATURAL(u) = 0     { z = 0: symmetry }
  SURFACE 2 VALUE(u) = exact   { z = 1 }
  REGION 1
    START(0, 0)
    NATURAL(u) = 0 LINE TO (1, 0)            { y = 0: symmetry }
    VALUE(u) = exact LINE TO (1, 1) TO (0, 1)
    NATURAL(u) = 0 LINE TO CLOSE             { x = 0: symmetry }
TIME 0 TO 0.3
HISTORIES
  HISTORY(u, exact) AT (0, 0, 0) PRINT
END
