TITLE 'Plate solution handed on in a TRANSFER file'
{ The plate of plate.pde: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0 on the unit square,
  u = 0 on its edges, so u = x*(1-x)*y*(1-y). The TRANSFER item writes u with its mesh
  to plate_u.dat for transfer_read.pde. }
SELECT
  errlim = 1e-4
VARIABLES
  u
EQUATIONS
  u: div(grad(u)) + 2*(x*(1-x) + y*(1-y)) = 0
BOUNDARIES
  REGION 'plate'
    START(0, 0)
    VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  TRANSFER(u) FILE 'plate_u.dat'
END
