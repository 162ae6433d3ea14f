TITLE 'A field read back from a TRANSFER file'
{ Reads the plate solution that transfer_write.pde left in plate_u.dat, together with its
  mesh, and solves w = u0^2 node by node on it.
  Known answer: u0 = x*(1-x)*y*(1-y), so u0 = 1/16 and w = 1/256 at the centre, and u0
  integrates to 1/36 over the square. }
DEFINITIONS
  TRANSFERMESH('plate_u.dat', u0)
VARIABLES
  w
EQUATIONS
  w: w - u0^2 = 0
BOUNDARIES
  REGION 'plate'
    START(0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY PRINT
    REPORT val(u0, 0.5, 0.5) AS 'u0 centre'
    REPORT val(w, 0.5, 0.5) AS 'w centre'
    REPORT integral(u0) AS 'u0 total'
END
