// Second local derivatives of the nodal bases. As for the gradients, each function is
// differentiated in all dim+1 coordinates taken as free, and the dependent coordinate l
// is folded in: d2/dLp dLq = H(p,q) - H(p,l) - H(l,q) + H(l,l).
#include "engine/expr/basisfun.h"
#include "engine/expr/basisfun_terms.h"

using namespace basis_terms;

namespace {

struct free_hessian {
  double h[4][4] = {};
  void add(int a, int b, double v) {
    h[a][b] += v;
    if (a != b) h[b][a] += v;
  }
};

class hess_writer {
 public:
  // The pair lists in the order 11, 12, 13, 22, 23, 33 restricted to dim.
  hess_writer(dvector* const* out, int dim) : dim_(dim) {
    for (int k = 0; k < dim * (dim + 1) / 2; ++k) out_[k] = out[k]->buf;
  }
  void put(int j, const free_hessian& H) {
    int l = dim_, k = 0;
    for (int p = 0; p < dim_; ++p)
      for (int q = p; q < dim_; ++q) out_[k++][j] = H.h[p][q] - H.h[p][l] - H.h[l][q] + H.h[l][l];
  }

 private:
  double* out_[6] = {};
  int dim_;
};

void cubic_side_hessian(free_hessian& H, const double* L, int a, int b) {
  H.add(a, a, cubic_side_daa(L[a], L[b]));
  H.add(a, b, cubic_side_dab(L[a], L[b]));
}

// 27 times the product of the three coordinates other than `skip`.
void triple_hessian(free_hessian& H, const double* L, int skip, double scale) {
  int idx[3], n = 0;
  for (int a = 0; a < 4 && n < 3; ++a)
    if (a != skip) idx[n++] = a;
  H.add(idx[0], idx[1], scale * L[idx[2]]);
  H.add(idx[0], idx[2], scale * L[idx[1]]);
  H.add(idx[1], idx[2], scale * L[idx[0]]);
}

// The bases a dimension's evaluator handles: no_basis and the nodal ids of that dimension.
bool handles(int basis, int dim) { return basis == no_basis || (basis <= tet20 && basisinfo.dim[basis] == dim); }

void second_derivs(const lcoords& pt, dvector* const* out, int dim, int basis) {
  if (!is_basis_id(basis) || !handles(basis, dim)) basisfun::illegal_basis(basis);
  int n = basisinfo.nodes[basis];
  for (int k = 0; k < dim * (dim + 1) / 2; ++k) {
    if (out[k]->length() != n) out[k]->resize(n);
    out[k]->fill(0);
  }
  hess_writer w(out, dim);
  const double* L = pt.L;
  switch (basis) {
    case lin3: {
      free_hessian H1, H2, H3;
      H1.add(0, 0, 2);
      H1.add(0, 1, -1);
      H2.add(1, 1, 2);
      H2.add(0, 1, -1);
      H3.add(0, 1, 4);
      w.put(1, H1);
      w.put(2, H2);
      w.put(3, H3);
      break;
    }
    case lin4:
    case tri9:
    case tri10:
    case tet20: {
      for (int j = 0; j <= dim; ++j) {
        free_hessian H;
        H.add(j, j, cubic_vertex_dd(L[j]));
        w.put(j + 1, H);
      }
      static constexpr int kLineSides[2][2] = {{0, 1}, {1, 0}};
      const int(*sides)[2] = dim == 1 ? kLineSides : dim == 2 ? kTriSides : kTet20Edges;
      int ns = dim == 1 ? 2 : dim == 2 ? 6 : 12;
      for (int e = 0; e < ns; ++e) {
        free_hessian H;
        cubic_side_hessian(H, L, sides[e][0], sides[e][1]);
        w.put(dim + 2 + e, H);
      }
      if (basis == tet20) {
        for (int k = 0; k < 4; ++k) {
          free_hessian H;
          triple_hessian(H, L, k, 27);
          w.put(17 + k, H);
        }
      } else if (basis == tri10) {
        free_hessian H;
        triple_hessian(H, L, 3, 27);
        w.put(10, H);
      } else if (basis == tri9) {
        // Vertex functions lose B/6, side functions gain B/4, with B = 27 L1 L2 L3.
        free_hessian B;
        triple_hessian(B, L, 3, 27);
        double entry[3];
        for (int p = 0, k = 0; p < 2; ++p)
          for (int q = p; q < 2; ++q) entry[k++] = B.h[p][q] - B.h[p][2] - B.h[2][q] + B.h[2][2];
        for (int j = 1; j <= 9; ++j) {
          double f = j <= 3 ? -kSixth : 0.25;
          for (int k = 0; k < 3; ++k) (*out[k])[j] += f * entry[k];
        }
      }
      break;
    }
    case tri6:
    case tet10: {
      for (int j = 0; j <= dim; ++j) {
        free_hessian H;
        H.add(j, j, 4);
        w.put(j + 1, H);
      }
      const int(*edges)[2] = basis == tri6 ? kTri6Edges : kTet10Edges;
      for (int e = 0; e < n - dim - 1; ++e) {
        free_hessian H;
        H.add(edges[e][0], edges[e][1], 4);
        w.put(dim + 2 + e, H);
      }
      break;
    }
    default:  // no_basis and the linear bases: all zero
      break;
  }
}

}  // namespace

void basisfun::second_derivs1(const lcoords& pt, dvector& S11, int basis) {
  dvector* out[1] = {&S11};
  second_derivs(pt, out, 1, basis);
}

void basisfun::second_derivs2(const lcoords& pt, dvector& S11, dvector& S12, dvector& S22, int basis) {
  dvector* out[3] = {&S11, &S12, &S22};
  second_derivs(pt, out, 2, basis);
}

void basisfun::second_derivs3(const lcoords& pt, dvector& S11, dvector& S12, dvector& S13, dvector& S22,
                              dvector& S23, dvector& S33, int basis) {
  dvector* out[6] = {&S11, &S12, &S13, &S22, &S23, &S33};
  second_derivs(pt, out, 3, basis);
}
