TITLE 'Two boxes in contact'
{ Two unit boxes side by side, x from 0 to 1 and from 1 to 2, meet on a CONTACT wall
  that passes no flux (CONTACT(u) = 0). Both hold u = 0 on the bottom and top and are
  insulated on their other walls; their sources differ, so the known answer is
  u = k sin(pi z), k = 1 in the left box and 2 in the right: u jumps across the wall.
  The coarse first grid misses ERRLIM and is refined on both sides of the wall. }
SELECT
  ngrid = 2
  errlim = 5e-3
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  k = 1
EQUATIONS
  u: div(grad(u)) + k*pi^2*sin(pi*z) = 0
EXTRUSION
  z = 0, 1
BOUNDARIES
  SURFACE 1 VALUE(u) = 0
  SURFACE 2 VALUE(u) = 0
  REGION 'left'
    START(0, 0)
    LINE TO (1, 0)
    CONTACT(u) = 0
    LINE TO (1, 1)
    NATURAL(u) = 0
    LINE TO (0, 1) TO CLOSE
  REGION 'right'
    k = 2
    START(1, 0)
    LINE TO (2, 0) TO (2, 1) TO (1, 1)
    CONTACT(u) = 0
    LINE TO CLOSE
END
