TITLE 'Heat made at a contact'
{ A current crosses two slabs in series, 0 < x < 1 of conductance 1 and 1 < x < 2
  of conductance 4, held at potential V = 0 and V = 1 on their outer faces. At x = 1
  they touch through a contact conductance g = 2, CONTACT(V) = -g*JUMP(V), so as
  through three resistances in series the current is q = 1/(1 + 1/g + 1/4) = 4/7
  and V steps by q/g = 2/7 across the contact.
  The contact turns the current into heat at the rate g*JUMP(V)^2 = q^2/g = 8/49,
  put into the temperature T at that point as a POINT LOAD. The slabs' own Joule heat
  is left out so that the contact's shows alone: with T = 0 on both outer faces and
  unit thermal conductivity, T is a tent
    T = 4x/49 in the first slab, T = 4(2 - x)/49 in the second,
  its peak 4/49 at the contact. }
COORDINATES
  cartesian1
VARIABLES
  V
  T
DEFINITIONS
  k = 1
  g = 2
  tent = if x < 1 then 4*x/49 else 4*(2 - x)/49
EQUATIONS
  V: dx(k*dx(V)) = 0
  T: dxx(T) = 0
BOUNDARIES
  REGION 'first'
    START(0) POINT VALUE(V) = 0 POINT VALUE(T) = 0
    LINE TO (1) POINT CONTACT(V) = -g*JUMP(V) POINT LOAD(T) = g*JUMP(V)^2
  REGION 'second'
    k = 4
    START(1)
    LINE TO (2) POINT VALUE(V) = 1 POINT VALUE(T) = 0
PLOTS
  ELEVATION(T, tent) FROM (0) TO (2)
  SUMMARY PRINT
    REPORT val(T, 1) AS 'peak'
END
