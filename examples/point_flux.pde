TITLE 'Point flux between two layers'
{ -u'' = 0 on two layers 0 < x < 0.5 and 0.5 < x < 1, u = 0 at both ends, and a flux
  of 1 put in at the point they share. Known answer: a tent, u = x/2 then (1 - x)/2,
  with its peak 0.25 at x = 0.5: the flux parts equally between the layers. }
COORDINATES
  cartesian1
VARIABLES
  u
EQUATIONS
  u: dxx(u) = 0
BOUNDARIES
  REGION 'left'
    START(0) POINT VALUE(u) = 0
    LINE TO (0.5) POINT LOAD(u) = 1
  REGION 'right'
    START(0.5) POINT LOAD(u) = 1
    LINE TO (1) POINT VALUE(u) = 0
END
