TITLE 'Heat flow through a bar of tabulated conductivity'
{ d/dx(k du/dx) = 0 on 0 < x < 1 with u(0) = 0 and u(1) = 1; the conductivity
  k = 1 + 2x is read from conductivity.tbl.
  Known answer: u(x) = ln(1 + 2x)/ln(3), so u(0.5) = ln(2)/ln(3) = 0.6309298;
  the heat flux k du/dx is 2/ln(3) = 1.820478 everywhere. }
COORDINATES
  cartesian1
VARIABLES
  u
DEFINITIONS
  k = TABLE('conductivity.tbl')
  exact = ln(1 + 2*x)/ln(3)
  flux = k*dx(u)
  { The same conductivity computed on a grid of points, as a check of the file. }
  samples = ARRAY (0 BY 0.25 TO 1)
  kgrid = TABULATE VERSUS x(samples) : 1 + 2*x
EQUATIONS
  dx(k*dx(u)) = 0
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = 0
    LINE TO (1) POINT VALUE(u) = 1
PLOTS
  ELEVATION(u, exact) FROM (0) TO (1)
    REPORT val(u, 0.5) AS 'u(0.5)'
  ELEVATION(flux, k - kgrid) FROM (0) TO (1)
    REPORT 2/ln(3) AS 'exact flux'
  TABLE(u, exact) FILE 'bar_profile.txt'
END
