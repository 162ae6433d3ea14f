TITLE 'A heat pulse spreading across a periodic wall'
{ A sharp sheet of heat on the wall x = 0 of a slab that is periodic in x with
  period 1 (the wall x = 1 is the image of the wall x = 0) spreads by diffusion:
      dt(u) = div(grad(u)).
  The other walls pass no heat, so u depends on x and t only; the known answer is
  the periodic heat kernel, started at width 2 sqrt(t0), t0 = 0.005:
      u = sqrt(t0/(t + t0)) sum over k of exp(-(x - k)^2/(4 (t + t0))),
  of which the images k = -1, 0, 1, 2 count within 1e-8 over the run.
  The cells are split small on both sides of the periodic wall at the start and
  joined again as the pulse spreads; the wall's two faces stay node for node. }
SELECT
  ngrid = 2
  errlim = 3e-2
  xerrlim = 3e-3     { split cells at a tenth of ERRLIM }
  terrlim = 3e-3
  smoothinit = off   { start from the pulse exactly as given }
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  t0 = 0.005
  s = 4*(t + t0)
  exact = sqrt(t0/(t + t0))*(exp(-(x + 1)^2/s) + exp(-x^2/s) + exp(-(x - 1)^2/s) + exp(-(x - 2)^2/s))
INITIAL VALUES
  u = exact
EQUATIONS
  dt(u) = div(grad(u))
EXTRUSION
  z = 0, 0.25
BOUNDARIES
  REGION 1
    START(0, 0)
    LINE TO (1, 0)
    PERIODIC(x - 1, y)
    LINE TO (1, 0.25)
    NATURAL(u) = 0
    LINE TO (0, 0.25) TO CLOSE
TIME 0 TO 0.05
HISTORIES
  HISTORY(u, exact) AT (0, 0.1, 0.1) AT (0.5, 0.1, 0.1) PRINT
END
