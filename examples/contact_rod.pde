TITLE 'Two slabs through a contact resistance'
{ Heat flows through two slabs in series: 0 < x < 1 of conductivity 1 and 1 < x < 2
  of conductivity 4, held at u = 0 and u = 1 on their outer faces. At x = 1 they
  touch through a contact conductance g = 2: the flux that leaves each slab there is
  g times the step of u across the contact, CONTACT(u) = -g*JUMP(u).
  The three resistances add up, so the flux is q = 1/(1/1 + 1/g + 1/4) = 4/7 and
    u = 4x/7 in the first slab, 4/7 at the contact,
    u = 1 - (2 - x)/7 in the second slab, 6/7 at the contact:
  u steps up by q/g = 2/7 across the contact. }
COORDINATES
  cartesian1
VARIABLES
  u
DEFINITIONS
  k = 1
  g = 2
  exact = if x < 1 then 4*x/7 else 1 - (2 - x)/7
EQUATIONS
  u: dx(k*dx(u)) = 0
BOUNDARIES
  REGION 'first'
    START(0) POINT VALUE(u) = 0
    LINE TO (1) POINT CONTACT(u) = -g*JUMP(u)
  REGION 'second'
    k = 4
    START(1)
    LINE TO (2) POINT VALUE(u) = 1
PLOTS
  ELEVATION(u, exact) FROM (0) TO (0.999)
  ELEVATION(u, exact) FROM (1.001) TO (2)
END
