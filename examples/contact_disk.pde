TITLE 'A heated disk in a ring through a contact resistance'
{ A disk of radius 1 and conductivity 1 makes heat at the rate 4 per unit area; it
  sits in a ring 1 < r < 2 of conductivity 2 whose outer edge is held at u = 0. Disk
  and ring touch along the circle r = 1 through a contact conductance g = 2:
  CONTACT(u) = -g*JUMP(u). The heat made, 4 pi, leaves the disk through the circle,
  2 per unit length, so
    in the ring  u = -ln(r/2): ln 2 = 0.693147 at the contact, 0.287682 at r = 1.5;
    at the contact u steps up by 2/g = 1, to 1 + ln 2 = 1.693147 on the disk's side;
    in the disk  u = 2 + ln 2 - r^2: 2.693147 at the centre.
  The step read along the contact from the disk's side integrates to 2 pi, and the
  flux of k grad(u) out of the disk to -4 pi, as much as its source makes. ERRLIM
  (0.002 when not set) holds for u; the flux is read from its slope at the circle,
  which the quadratic cells give an order less closely: within half a percent. }
VARIABLES
  u
DEFINITIONS
  k = 1
  s = 0
  g = 2
EQUATIONS
  u: div(k*grad(u)) + s = 0
BOUNDARIES
  REGION 'ring'
    k = 2
    START 'outer' (2, 0)
    VALUE(u) = 0
    ARC(CENTER = 0, 0) ANGLE = 360
  REGION 'disk'
    s = 4
    START 'contact' (1, 0)
    CONTACT(u) = -g*JUMP(u)
    ARC(CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(u)
  SUMMARY PRINT
    REPORT val(u, 0, 0) AS 'centre'
    REPORT val(u, 1.5, 0) AS 'ring'
    REPORT bintegral(jump(u), 'contact', 'disk') AS 'step'
    REPORT bintegral(normal(k*grad(u)), 'contact', 'disk') AS 'flux'
END
