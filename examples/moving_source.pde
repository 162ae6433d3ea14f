TITLE 'A heated bar at steady state while its mesh sways'
{ On 0 < x < 1 the heat equation du/dt = d2u/dx2 + 2 with u = 0 at both ends starts
  from its steady state u = x (1 - x), so u stays there at every time. The mover xm
  sways the interior nodes to and fro with the speed 2 sin(pi x) cos(5 t), which
  vanishes at both ends: the heat source, the conduction and the time terms must all
  be taken where the nodes are at each step for the motion to leave u unchanged.
  Known answer: u = x (1 - x) at all times, 0.25 at x = 0.5 and 0.1875 at x = 0.25.
  TERRLIM bounds the error of each time step; over a hundred-odd steps those errors
  add up, so it is set a tenth of ERRLIM for every value to keep within ERRLIM. }
COORDINATES
  cartesian1
SELECT
  errlim = 1e-3
  terrlim = 1e-4     { each step's time error; they add up over the run }
  smoothinit = off   { start from the profile exactly as given }
VARIABLES
  u (threshold = 1e-3)
  xm = MOVE(x)
INITIAL VALUES
  u = x*(1 - x)
  xm = x
EQUATIONS
  u: dt(u) = dxx(u) + 2
  xm: dt(xm) = 2*sin(pi*x)*cos(5*t)
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = 0
    LINE TO (1) POINT VALUE(u) = 0
TIME 0 TO 1
HISTORIES
  HISTORY(u) AT (0.5) (0.25) PRINT
END
