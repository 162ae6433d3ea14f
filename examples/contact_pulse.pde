TITLE 'A heat pulse spreading from both faces of a CONTACT wall'
{ Two slabs, x from 0 to 1 and from 1 to 2, meet on a CONTACT wall that passes no
  heat (CONTACT(u) = 0). A sharp sheet of heat lies on each face of the wall, of
  strength k = 1 on the left and k = 2 on the right, and spreads by diffusion:
      dt(u) = div(grad(u)).
  Every wall passes no heat, so u depends on x and t only; each slab holds the
  heat kernel started at width 2 sqrt(t0), t0 = 0.005, with its mirror images in
  the walls x = 0 and x = 2:
      u = k sqrt(t0/(t + t0)) (exp(-(x + 1)^2/s) + exp(-(x - 1)^2/s) + exp(-(x - 3)^2/s)),
  s = 4 (t + t0), the further images below 1e-8 over the run; u jumps across the
  wall from 1 to 2 times the peak sqrt(t0/(t + t0)).
  The cells are split small on both faces of the wall at the start and joined again
  as the pulse spreads; the wall's two faces stay node for node. }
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
  k = 1
  t0 = 0.005
  s = 4*(t + t0)
  exact = k*sqrt(t0/(t + t0))*(exp(-(x + 1)^2/s) + exp(-(x - 1)^2/s) + exp(-(x - 3)^2/s))
INITIAL VALUES
  u = exact
EQUATIONS
  dt(u) = div(grad(u))
EXTRUSION
  z = 0, 0.25
BOUNDARIES
  REGION 'left'
    START(0, 0)
    LINE TO (1, 0)
    CONTACT(u) = 0
    LINE TO (1, 0.25)
    NATURAL(u) = 0
    LINE TO (0, 0.25) TO CLOSE
  REGION 'right'
    k = 2
    START(1, 0)
    LINE TO (2, 0) TO (2, 0.25) TO (1, 0.25)
    CONTACT(u) = 0
    LINE TO CLOSE
TIME 0 TO 0.05
HISTORIES
  HISTORY(u, exact) AT (0.999, 0.1, 0.1) AT (1.001, 0.1, 0.1) AT (0.5, 0.1, 0.1) PRINT
END
