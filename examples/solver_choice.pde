TITLE 'One problem, every linear solver'
{ div(grad(u)) = 6 on the unit square, u = 1 + x^2 + 2 y^2 on its edges.
  Known answer: u = 1 + x^2 + 2 y^2 everywhere (quadratic cells hold it exactly),
  so u(0.5, 0.5) = 1.75 and u(0.25, 0.75) = 2.1875.
  The SELECT section picks the linear solver: put ORTHOMIN, BICGSTAB, LANCZOS,
  VANDENBERG or LSQR in place of PCG; BANDLU = 5000 makes a band factor of the
  whole matrix its preconditioner. The trace log (.dbg) names the solver of
  every solve. }
SELECT
  PCG
VARIABLES
  u
DEFINITIONS
  exact = 1 + x^2 + 2*y^2
EQUATIONS
  u: div(grad(u)) = 6
BOUNDARIES
  REGION 'square'
    START(0, 0)
    VALUE(u) = exact
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY PRINT
    REPORT val(u, 0.5, 0.5) AS 'centre'
    REPORT val(u, 0.25, 0.75) AS 'quarter'
END
