// First local derivatives of every basis id. Each function is differentiated as if all
// dim+1 coordinates were free, then the dependent one is folded in by the chain rule:
// d/dLk = d/dlk - d/dl(dim+1).
#include "engine/expr/basisfun.h"
#include "engine/expr/basisfun_terms.h"

using namespace basis_terms;

namespace {

class grad_writer {
 public:
  grad_writer(dmatrix& m, int dim) : dim_(dim) {
    for (int r = 0; r < dim; ++r) rows_[r] = m.row(r + 1);
  }
  // Column j (1-based) from the free partials p[0..dim].
  void put(int j, const double (&p)[4]) {
    for (int r = 0; r < dim_; ++r) rows_[r][j - 1] = p[r] - p[dim_];
  }
  void put(int j, double p0, double p1, double p2 = 0, double p3 = 0) { put(j, {p0, p1, p2, p3}); }

 private:
  double* rows_[3] = {nullptr, nullptr, nullptr};
  int dim_;
};

// Partials of c * product of all coordinates 0..m (m = dim) times the extra factor L[k]
// when k >= 0: the bubble and error-estimate functions.
void bubble_partials(double (&p)[4], const double* L, int m, double c, int k) {
  for (int a = 0; a <= m; ++a) {
    double prod = c;
    for (int b = 0; b <= m; ++b)
      if (b != a) prod *= L[b];
    // d/dla of la * rest = rest; of la^2 * rest = 2 la rest.
    p[a] = (a == k) ? 2 * L[a] * prod : (k >= 0 ? prod * L[k] : prod);
  }
}

}  // namespace

int basisfun::gradients(const lcoords& pt, dmatrix& m, int basis) {
  if (!is_basis_id(basis)) illegal_basis(basis);
  int n = basisinfo.nodes[basis];
  int dim = basisinfo.dim[basis];
  if (m.rows != dim || m.cols != n) m.Resize(dim, n, 0);
  if (dim == 0) return n;
  grad_writer g(m, dim);
  const double* L = pt.L;
  const double L1 = L[0], L2 = L[1];
  switch (basis) {
    case lin2:
    case tri3:
    case tet4:
      for (int j = 0; j < n; ++j) {
        double p[4] = {0, 0, 0, 0};
        p[j] = 1;
        g.put(j + 1, p);
      }
      break;
    case lin3:
      g.put(1, 2 * L1 - L2, -L1);
      g.put(2, -L2, 2 * L2 - L1);
      g.put(3, 4 * L2, 4 * L1);
      break;
    case lin4:
      g.put(1, cubic_vertex_d(L1), 0);
      g.put(2, 0, cubic_vertex_d(L2));
      g.put(3, cubic_side_da(L1, L2), cubic_side_db(L1, L2));
      g.put(4, cubic_side_db(L2, L1), cubic_side_da(L2, L1));
      break;
    case tri6:
    case tet10: {
      int v = dim + 1;
      for (int j = 0; j < v; ++j) {
        double p[4] = {0, 0, 0, 0};
        p[j] = 4 * L[j] - 1;
        g.put(j + 1, p);
      }
      // Edge middles: 4 La Lb.
      const int(*edges)[2] = basis == tri6 ? kTri6Edges : kTet10Edges;
      for (int e = 0; e < n - v; ++e) {
        double p[4] = {0, 0, 0, 0};
        p[edges[e][0]] = 4 * L[edges[e][1]];
        p[edges[e][1]] = 4 * L[edges[e][0]];
        g.put(v + e + 1, p);
      }
      break;
    }
    case tri9:
    case tri10:
    case tet20: {
      int v = dim + 1;
      for (int j = 0; j < v; ++j) {
        double p[4] = {0, 0, 0, 0};
        p[j] = cubic_vertex_d(L[j]);
        g.put(j + 1, p);
      }
      const int(*sides)[2] = basis == tet20 ? kTet20Edges : kTriSides;
      int ns = basis == tet20 ? 12 : 6;
      for (int e = 0; e < ns; ++e) {
        int a = sides[e][0], b = sides[e][1];
        double p[4] = {0, 0, 0, 0};
        p[a] = cubic_side_da(L[a], L[b]);
        p[b] = cubic_side_db(L[a], L[b]);
        g.put(v + e + 1, p);
      }
      if (basis == tet20) {
        // Face centroids 27 La Lb Lc, node 17 + k opposite vertex k + 1.
        for (int k = 0; k < 4; ++k) {
          double p[4] = {0, 0, 0, 0};
          double prod[4];
          for (int a = 0; a < 4; ++a) {
            prod[a] = 27;
            for (int b = 0; b < 4; ++b)
              if (b != a && b != k) prod[a] *= L[b];
          }
          for (int a = 0; a < 4; ++a)
            if (a != k) p[a] = prod[a];
          g.put(17 + k, p);
        }
        break;
      }
      double B[4];
      bubble_partials(B, L, 2, 27, -1);
      if (basis == tri10) {
        g.put(10, B);
        break;
      }
      // tri9: vertex functions lose B/6, side functions gain B/4.
      for (int j = 1; j <= 9; ++j) {
        double f = j <= 3 ? -kSixth : 0.25;
        for (int r = 1; r <= 2; ++r) m(r, j) += f * (B[r - 1] - B[2]);
      }
      break;
    }
    case linerr:
    case trierr:
    case teterr: {
      static constexpr double kScale[3] = {4, 9, 16};
      double p[4] = {0, 0, 0, 0};
      bubble_partials(p, L, dim, kScale[dim - 1], -1);
      g.put(1, p);
      break;
    }
    case linerr2:
    case trierr3:
    case teterr4: {
      static constexpr double kScale[3] = {1.5, 64, 781.25};
      for (int k = 0; k <= dim; ++k) {
        double p[4] = {0, 0, 0, 0};
        bubble_partials(p, L, dim, kScale[dim - 1], k);
        g.put(k + 1, p);
      }
      break;
    }
  }
  return n;
}
