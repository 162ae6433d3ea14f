TITLE 'A box under a wavy lid'
{ The box over the unit square, from the floor z = 0 up to the lid z = 1 + 0.2 sin(10 x),
  held at u = x + z on every wall. u = x + z solves the equation, and the mesh of
  linear cells holds it exactly: the summary's 'miss' is zero to round-off. The volume,
  the integral of the lid's height, is 1 + 0.02 (1 - cos 10) = 1.036781; the flat faces
  of the cells under the lid give it to about 1e-5. A lid that
  bends more sharply than the cells can follow (sin(20 x) here) is refused at its
  EXTRUSION item: ask for smaller cells (MESH_SPACING) or make it smoother. }
COORDINATES
  cartesian3
VARIABLES
  u
EQUATIONS
  div(grad(u)) = 0
EXTRUSION
  z = 0, 1 + 0.2*sin(10*x)
BOUNDARIES
  REGION 1
    SURFACE 1 VALUE(u) = x + z
    SURFACE 2 VALUE(u) = x + z
    START(0, 0) VALUE(u) = x + z
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY PRINT
    REPORT integral(1) AS 'volume'
    REPORT integral(abs(u - x - z)) AS 'miss'
END
