TITLE 'Two layers through a contact resistance'
{ The unit square extruded into two layers, 0 < z < 1 of conductivity 1 and
  1 < z < 2 of conductivity 4, held at u = 0 on the bottom and u = 1 on the top, its
  side walls insulated. The layers touch across z = 1 through a contact conductance
  g = 2: CONTACT(u) = -g*JUMP(u). As through two slabs in series the flux is
  q = 1/(1/1 + 1/g + 1/4) = 4/7 and
    u = 4z/7 in the lower layer, 4/7 at the contact,
    u = 1 - (2 - z)/7 in the upper layer, 6/7 at the contact:
  u steps up by q/g = 2/7 across the contact. }
SELECT
  ngrid = 2
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  k = 1
  g = 2
  exact = if z < 1 then 4*z/7 else 1 - (2 - z)/7
EQUATIONS
  u: div(k*grad(u)) = 0
EXTRUSION
  z = 0, 1, 2
BOUNDARIES
  SURFACE 1 VALUE(u) = 0
  SURFACE 2 CONTACT(u) = -g*JUMP(u)
  SURFACE 3 VALUE(u) = 1
  REGION 'square'
    LAYER 2 k = 4
    START(0, 0)
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  ELEVATION(u, exact) FROM (0.5, 0.5, 0) TO (0.5, 0.5, 0.999)
  ELEVATION(u, exact) FROM (0.5, 0.5, 1.001) TO (0.5, 0.5, 2)
END
