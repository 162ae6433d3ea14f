TITLE 'Bratu problem'
{ u'' + exp(u) = 0 on 0 < x < 1 with u = 0 at both ends: a nonlinear equation that
  Newton iteration solves. Known answer: u = -2 ln(cosh((x - 1/2) t/2) / cosh(t/4))
  with t = sqrt(2) cosh(t/4), so u(1/2) = 0.140539214400472. }
COORDINATES
  cartesian1
VARIABLES
  u
EQUATIONS
  u: dxx(u) + exp(u) = 0
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = 0
    LINE TO (1) POINT VALUE(u) = 0
END
