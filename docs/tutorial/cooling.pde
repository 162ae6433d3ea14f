TITLE 'A square plate cooling'
{ Heat flows by dt(u) = div(grad(u)) in the unit square, whose edges are kept at 0,
  from the start u = sin(pi x) sin(pi y).  The shape stays and its height decays:
    u = exp(-2 pi^2 t) sin(pi x) sin(pi y),
  0.138911 in the middle at t = 0.1. }
SELECT
  errlim = 1e-3
  terrlim = 1e-4     { each time step's error; they add up over the run }
  smoothinit = off   { start from the sine exactly as given }
VARIABLES
  u
INITIAL VALUES
  u = sin(pi*x)*sin(pi*y)
EQUATIONS
  u: dt(u) = div(grad(u))
BOUNDARIES
  REGION 'plate'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.1
PLOTS
  FOR t = 0.1
    CONTOUR(u) PNG(640)
    SUMMARY PRINT
      REPORT val(u, 0.5, 0.5) AS 'middle'
      REPORT exp(-2*pi^2*t) AS 'closed form'
HISTORIES
  HISTORY(val(u, 0.5, 0.5), exp(-2*pi^2*t)) AS 'middle and closed form' PNG(640)
END
