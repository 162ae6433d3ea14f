TITLE 'A rod in a periodic field: one complex amplitude'
{ A rod 0 < x < 1 driven at one end by a field oscillating in time, exp(i w t), whose
  diffusion length is 1: the amplitude u obeys u'' = i u, with u = 1 at x = 0 and
  u = 0 at x = 1. Its real and imaginary parts are two variables; a complex POINT
  VALUE fixes both.
  Known answer: u = sinh(k (1 - x)) / sinh(k) with k = sqrt(i) = (1 + i)/sqrt(2);
  at the middle u = 0.493556 - 0.061845 i. }
COORDINATES
  cartesian1
VARIABLES
  u = complex(ur, ui)
EQUATIONS
  u: dxx(u) - complex(0, 1)*u = 0
BOUNDARIES
  REGION 'rod'
    START(0) POINT VALUE(u) = complex(1, 0)
    LINE TO (1) POINT VALUE(u) = complex(0, 0)
PLOTS
  ELEVATION(ur, ui) FROM (0) TO (1)
  SUMMARY EXPORT
    REPORT val(ur, 0.5) AS 'real'
    REPORT val(ui, 0.5) AS 'imaginary'
END
