TITLE 'Vorticity of a plane flow'
{ A fluid turning as a rigid body at unit rate with a shear laid over it moves with
  the velocity V = (y^2 - y, x) on the unit square. In a plane problem the curl of a
  plane vector is the scalar dx(b) - dy(a), the vorticity along z:
      curl(V) = 1 - (2 y - 1) = 2 - 2 y.
  Known answers: curl(V) = 1.5 at (0.3, 0.25), its integral over the square is 1, and
  its elevation up the line x = 0.5 falls from 2 at the bottom to 0 at the top; its
  contour, printed on a grid of 3 by 3 points, holds 2, 1 and 0 along its rows. The
  curl of the stream function psi = x y is the plane vector (dy(psi), -dx(psi)) = (x, -y),
  drawn as its two components. The equation only gives the problem a field to solve. }
VARIABLES
  u
DEFINITIONS
  V = vector(y^2 - y, x)
  psi = x*y
EQUATIONS
  div(grad(u)) = 0
BOUNDARIES
  REGION 'square'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  ELEVATION(curl(V)) FROM (0.5, 0) TO (0.5, 1) PRINT
  ELEVATION(curl(psi)) FROM (0, 0.5) TO (1, 0.5) PRINT
  SUMMARY PRINT
    REPORT val(curl(V), 0.3, 0.25) AS 'point'
    REPORT integral(curl(V)) AS 'total'
  CONTOUR(curl(V)) PRINT POINTS = 3
END
