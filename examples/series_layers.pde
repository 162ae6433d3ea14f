TITLE 'Three layers in series'
{ The unit square extruded into three named layers of unit thickness, conductivities
  k = 1, 2 and 4 from the bottom up, held at u = 0 on the floor and u = 1 on the lid,
  the side walls insulated. As through three slabs in series the flux is
    q = 1/(1/1 + 1/2 + 1/4) = 4/7 = 0.571429
  everywhere, so u is piecewise linear: 4/7 = 0.571429 at z = 1, 5/7 = 0.714286 at
  z = 1.5 and 6/7 = 0.857143 at z = 2. The normal flux k dz(u) is the same on each
  side of every interface: the outward flux of the lower layer through z = 1 is 4/7,
  that of the upper layer through z = 2 is -4/7. The middle layer's volume is 1 and
  k adds up to 7 over the box. }
SELECT
  ngrid = 3
COORDINATES
  cartesian3
VARIABLES
  u
DEFINITIONS
  k = 1
EQUATIONS
  div(k*grad(u)) = 0
EXTRUSION
  SURFACE 'floor' z = 0
  LAYER 'low'
  SURFACE 'first' z = 1
  LAYER 'middle'
  SURFACE 'second' z = 2
  LAYER 'high'
  SURFACE 'lid' z = 3
BOUNDARIES
  SURFACE 'floor' VALUE(u) = 0
  SURFACE 'lid' VALUE(u) = 1
  REGION 'box'
    LAYER 'middle' k = 2
    LAYER 'high' k = 4
    START(0, 0)
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON y = 0.5
  ELEVATION(u) FROM (0.5, 0.5, 0) TO (0.5, 0.5, 3)
  SUMMARY PRINT
    REPORT val(u, 0.5, 0.5, 1) AS 'first interface'
    REPORT val(u, 0.5, 0.5, 1.5) AS 'middle'
    REPORT val(u, 0.5, 0.5, 2) AS 'second interface'
    REPORT sintegral(normal(k*grad(u)), 'lid') AS 'lid flux'
    REPORT sintegral(normal(k*grad(u)), 'first', 'low') AS 'first from below'
    REPORT sintegral(normal(k*grad(u)), 'second', 'high') AS 'second from above'
    REPORT integral(1, 'middle') AS 'middle volume'
    REPORT integral(k) AS 'k total'
END
