TITLE 'A wall of two slabs with a contact resistance between them'
{ Two slabs in series: 0 < x < 0.5 of conductivity 2 and 0.5 < x < 1.5 of
  conductivity 0.5, held at u = 100 and u = 0 on their outer faces, insulated on
  the top and bottom. They touch at x = 0.5 through a contact conductance h = 4
  (a thermal resistance 1/h): the heat that leaves each slab there is h times its
  own temperature minus the other's, CONTACT(u) = -h*JUMP(u) for the equation
  div(k*grad(u)) = 0.
  The resistances 0.5/2, 1/4 and 1/0.5 add up to 2.5, so the flux is q = 40 and
    u = 100 - 20x in the hot slab: 95 at x = 0.25, 90 at the contact,
    u = 80 - 80 (x - 0.5) in the cold slab: 80 at the contact, 40 at x = 1:
  u steps down by q/h = 10 across the contact. }
VARIABLES
  u
DEFINITIONS
  k = 2
  h = 4
EQUATIONS
  u: div(k*grad(u)) = 0
BOUNDARIES
  REGION 'hot slab'
    START(0, 0)
    NATURAL(u) = 0 LINE TO (0.5, 0)
    CONTACT(u) = -h*JUMP(u) LINE TO (0.5, 1)
    NATURAL(u) = 0 LINE TO (0, 1)
    VALUE(u) = 100 LINE TO CLOSE
  REGION 'cold slab'
    k = 0.5
    START(0.5, 0)
    NATURAL(u) = 0 LINE TO (1.5, 0)
    VALUE(u) = 0 LINE TO (1.5, 1)
    NATURAL(u) = 0 LINE TO (0.5, 1)
    CONTACT(u) = -h*JUMP(u) LINE TO CLOSE
PLOTS
  CONTOUR(u)
  ELEVATION(u) FROM (0, 0.5) TO (1.5, 0.5)
  SUMMARY PRINT
    REPORT val(u, 0.25, 0.5) AS 'hot slab'
    REPORT val(u, 1, 0.5) AS 'cold slab'
    REPORT val(-k*dx(u), 0.25, 0.5) AS 'flux in the hot slab'
    REPORT val(-k*dx(u), 1, 0.5) AS 'flux in the cold slab'
END
