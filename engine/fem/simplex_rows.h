// The rows that tie the edge nodes of a vertex-only (SIMPLEX) variable on quadratic
// and cubic cells to the two ends of their edge.
#pragma once

// Edge node `node` (position in the cell) equals wm u(m) + wo u(o) of the edge's ends.
struct simplex_row {
  int node;
  int m;
  int o;
  double wm;
  double wo;
};

struct simplex_rows {
  int count = 0;
  simplex_row rows[12];
};

// The rows of a basis: tri6 and tet10 midsides, tri9 and tet20 edge nodes; none for
// any other basis (tri10 included).
const simplex_rows& simplex_rows_of(int basis);
