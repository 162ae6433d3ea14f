TITLE 'Two plates through a contact resistance'
{ Two unit plates side by side, 0 < x < 1 of conductivity 1 and 1 < x < 2 of
  conductivity 4, held at u = 0 on the left edge and u = 1 on the right edge, their
  top and bottom insulated. Along x = 1 they touch through a contact conductance
  g = 2: CONTACT(u) = -g*JUMP(u). Nothing depends on y, so as through two slabs in
  series the flux is q = 1/(1/1 + 1/g + 1/4) = 4/7 and
    u = 4x/7 in the left plate, 4/7 at the contact,
    u = 1 - (2 - x)/7 in the right plate, 6/7 at the contact:
  u steps up by q/g = 2/7 across the contact. }
VARIABLES
  u
DEFINITIONS
  k = 1
  g = 2
  exact = if x < 1 then 4*x/7 else 1 - (2 - x)/7
EQUATIONS
  u: div(k*grad(u)) = 0
BOUNDARIES
  REGION 'left'
    START(0, 0)
    NATURAL(u) = 0 LINE TO (1, 0)
    CONTACT(u) = -g*JUMP(u) LINE TO (1, 1)
    NATURAL(u) = 0 LINE TO (0, 1)
    VALUE(u) = 0 LINE TO CLOSE
  REGION 'right'
    k = 4
    START(1, 0)
    NATURAL(u) = 0 LINE TO (2, 0)
    VALUE(u) = 1 LINE TO (2, 1)
    NATURAL(u) = 0 LINE TO (1, 1)
    CONTACT(u) = -g*JUMP(u) LINE TO CLOSE
PLOTS
  CONTOUR(u)
  ELEVATION(u, exact) FROM (0, 0.5) TO (0.999, 0.5)
  ELEVATION(u, exact) FROM (1.001, 0.5) TO (2, 0.5)
END
