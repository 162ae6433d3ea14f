TITLE 'Heat made along a contact'
{ Two unit plates side by side, 0 < x < 1 of electric conductance 1 and 1 < x < 2 of
  conductance 4, held at potential V = 0 on the left edge and V = 1 on the right,
  touch along x = 1 through a contact conductance g = 2: CONTACT(V) = -g*JUMP(V).
  Nothing depends on y, so as through three resistances in series the current is
  q = 1/(1 + 1/g + 1/4) = 4/7 and V steps by q/g = 2/7 across the contact.
  The contact turns the current into heat at the rate g*JUMP(V)^2 = q^2/g = 8/49 per
  unit length, the source of the temperature T along it, given as the NATURAL of T
  there (the plates share it). The plates' own Joule heat is left out so that the
  contact's shows alone: with T = 0 on the left and right edges, the top and bottom
  insulated and unit thermal conductivity, T is a tent
    T = 4x/49 in the left plate, T = 4(2 - x)/49 in the right one,
  its ridge 4/49 along the contact. }
VARIABLES
  V
  T
DEFINITIONS
  k = 1
  g = 2
  contact_heat = g*JUMP(V)^2
  tent = if x < 1 then 4*x/49 else 4*(2 - x)/49
EQUATIONS
  V: div(k*grad(V)) = 0
  T: div(grad(T)) = 0
BOUNDARIES
  REGION 'left'
    START(0, 0)
    NATURAL(V) = 0 NATURAL(T) = 0 LINE TO (1, 0)
    CONTACT(V) = -g*JUMP(V) NATURAL(T) = contact_heat LINE TO (1, 1)
    NATURAL(V) = 0 NATURAL(T) = 0 LINE TO (0, 1)
    VALUE(V) = 0 VALUE(T) = 0 LINE TO CLOSE
  REGION 'right'
    k = 4
    START(1, 0)
    NATURAL(V) = 0 NATURAL(T) = 0 LINE TO (2, 0)
    VALUE(V) = 1 VALUE(T) = 0 LINE TO (2, 1)
    NATURAL(V) = 0 NATURAL(T) = 0 LINE TO (1, 1)
    CONTACT(V) = -g*JUMP(V) NATURAL(T) = contact_heat LINE TO CLOSE
PLOTS
  CONTOUR(T)
  ELEVATION(T, tent) FROM (0, 0.5) TO (2, 0.5)
  SUMMARY PRINT
    REPORT val(T, 1, 0.5) AS 'ridge'
END
