TITLE 'Fields solved one after the other'
{ A bar 0 < x < 1 with both ends held at 0. u is heated by a uniform source,
  u'' + 2 = 0, so u = x (1 - x). THEN starts a second group of equations, solved
  once u is known: v is heated by u itself, v'' + u = 0, so
    v = x^4/12 - x^3/6 + x/12, 5/192 = 0.0260417 in the middle.
  FINALLY adds a last group, solved at the end: w = u + v, 0.2760417 in the middle. }
COORDINATES
  cartesian1
VARIABLES
  u
  v
  w
EQUATIONS
  u: dxx(u) + 2 = 0
THEN
  v: dxx(v) + u = 0
FINALLY
  w: w - (u + v) = 0
BOUNDARIES
  REGION 'bar'
    START(0) POINT VALUE(u) = 0 POINT VALUE(v) = 0
    LINE TO (1) POINT VALUE(u) = 0 POINT VALUE(v) = 0
PLOTS
  ELEVATION(v, x^4/12 - x^3/6 + x/12) FROM (0) TO (1)
  SUMMARY PRINT
    REPORT val(u, 0.5) AS 'u middle'
    REPORT val(v, 0.5) AS 'v middle'
    REPORT val(w, 0.5) AS 'w middle'
END
