TITLE 'Spherical shell of two materials'
{ A hollow sphere between the radii 1 and 2: conductivity 1 out to R = 1.5, 3 beyond,
  held at u = 1 inside and u = 0 outside. In SPHERE1 coordinates the one coordinate
  is the radius R, div(grad(u)) is the radial Laplacian and integrals are taken with
  the weight R^2 (no factor 4 pi). The heat through every sphere is the same:
  R^2 k du/dR = -C with C = 1 / ((1 - 1/1.5)/1 + (1/1.5 - 1/2)/3) = 18/7, so
    u = 1 - C (1 - 1/R)         inside R = 1.5, u(1.5) = 1/7 = 0.142857,
    u = C (1/R - 1/2)/3         beyond it;
  the weighted volume of the shell is (2^3 - 1^3)/3 = 7/3. }
COORDINATES
  sphere1
VARIABLES
  u
DEFINITIONS
  k = 1
  C = 18/7
EQUATIONS
  u: div(k*grad(u)) = 0
BOUNDARIES
  REGION 'inner'
    START(1) POINT VALUE(u) = 1
    LINE TO (1.5)
  REGION 'outer'
    k = 3
    START(1.5) LINE TO (2) POINT VALUE(u) = 0
PLOTS
  ELEVATION(u, if R < 1.5 then 1 - C*(1 - 1/R) else C*(1/R - 1/2)/3) FROM (1) TO (2)
  SUMMARY PRINT
    REPORT val(u, 1.5) AS 'interface'
    REPORT val(-R^2*k*dr(u), 1.2) AS 'heat inside'
    REPORT val(-R^2*k*dr(u), 1.8) AS 'heat beyond'
    REPORT integral(1) AS 'volume'
END
