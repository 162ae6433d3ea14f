TITLE 'A pipe wall meshed with smoothing'
{ The pipe wall of pipe_wall.pde, 1 < r < 2 and one unit long, meshed with SELECT
  RELAX (on unless a script says RELAX = OFF): the surface meshes, the curved side
  walls and the volume are smoothed after they are made. The bore is held at u = 0 and
  the outside at u = 1, the ends insulated, so the heat flows straight out through the
  wall: u = ln(r)/ln(2), 0.584963 at r = 1.5 and 0.263034 at r = 1.2, and the wall
  holds 3 pi = 9.424778. }
SELECT
  relax
  errlim = 1e-4
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  div(grad(u)) = 0
EXTRUSION
  z = 0, 1
BOUNDARIES
  REGION 'wall'
    START 'outside' (2, 0)
    VALUE(u) = 1
    ARC(CENTER = 0, 0) ANGLE = 360
    START 'bore' (1, 0)
    VALUE(u) = 0
    ARC(CENTER = 0, 0) ANGLE = -360
PLOTS
  SUMMARY PRINT
    REPORT val(u, 1.5, 0, 0.5) AS 'at r = 1.5'
    REPORT val(u, 0, -1.2, 0.9) AS 'at r = 1.2'
    REPORT integral(1) AS 'volume'
END
