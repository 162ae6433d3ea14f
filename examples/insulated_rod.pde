TITLE 'A warm rod cooled at one end, insulated at the other'
{ du/dt = d2u/dx2 on 0 < x < 1, u = 1 at t = 0, the end x = 0 held at 0 from the start
  and the end x = 1 insulated. The start jumps at the held end: SMOOTHINIT (on by
  default) smooths it within a few cells, holding the end's value.
  Known answer, the Fourier series of the odd quarter waves:
    u = sum over odd k of 4/(k pi) sin(k pi x/2) exp(-(k pi/2)^2 t),
  so the insulated end reads 0.949305 at t = 0.1 and 0.370777 at t = 0.5, the middle
  0.735651 and 0.262188; the run keeps within ERRLIM of them (u ranges over 0 to 1).
  TERRLIM bounds the error of each time step; over the run's hundred-odd steps those
  errors add up, so it is set a tenth of ERRLIM. }
COORDINATES
  cartesian1
SELECT
  errlim = 1e-3
  terrlim = 1e-4     { each step's time error; they add up over the run }
VARIABLES
  u (threshold = 0.1)
INITIAL VALUES
  u = 1
EQUATIONS
  u: dt(u) = dxx(u)
BOUNDARIES
  REGION 1
    START(0) POINT VALUE(u) = 0
    LINE TO (1) POINT NATURAL(u) = 0
TIME 0 TO 0.5
PLOTS
  FOR t = 0.1 0.5
  SUMMARY PRINT
    REPORT val(u, 1) AS 'end'
    REPORT val(u, 0.5) AS 'middle'
END
