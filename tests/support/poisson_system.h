// Test and benchmark helper: the five-point Poisson system with a smooth known
// solution, the preconditioner data of every code, and the method and
// preconditioner pairs that the iterative methods have steps for.
#pragma once
#include <algorithm>
#include <cmath>

#include "baselib/containers/dvectorv.h"
#include "baselib/numerics/dbandmx.h"
#include "baselib/numerics/dtensor.h"
#include "baselib/sparse/sparsecg.h"
#include "baselib/sparse/sparsemx.h"
#include "sparse_grids.h"

struct pair_case {
  int method, code;
};

inline constexpr pair_case kSupportedPairs[] = {
    {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6},
    {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 6}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 6}, {1, 7},
    {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}};

// |b - A x| / |b|.
inline double relative_residual(const SparseMx& a, const dvector& x, const dvector& b) {
  dvector r;
  a.mv(r, x);
  r.sub(b);
  return std::sqrt(r.selfdot() / b.selfdot());
}

// The Poisson system with the right-hand side of a known smooth solution and the
// preconditioner data each pair needs; the default form is empty, for a derived
// system that fills a and b itself.
template <class Mx = SparseMx>
struct poisson_system {
  poisson_system() = default;
  explicit poisson_system(int side) {
    poisson5(a, side);
    int n = a.nrows;
    dvector u(n, n);
    for (int i = 1; i <= n; ++i) u[i] = std::sin(0.01 * i) + 0.5;
    a.mv(b, u);
  }

  // False when the incomplete Cholesky factorisation fails.
  bool prepare(sparsecg& cg, int method, int code) {
    cg.method = method;
    cg.preconditioner = code;
    cg.vectors = &vectors;
    cg.rel_tol = 1e-9;
    cg.max_iterations = 3000;
    bool split = method == sparsecg::kOrthomin || method == sparsecg::kVandenberg;
    bool cholesky = split || method == sparsecg::kPCG;
    switch (code) {
      case sparsecg::kDInv: a.diag_inverse(d, split); break;
      case sparsecg::kAtA: a.column_scale_factors(d, 1); break;
      case sparsecg::kBInv: a.block_inverse(p, 1, split); break;
      case sparsecg::kILU:
        if (cholesky) {
          p.copy(a);
          if (!p.ic_factor(p.nrows)) return false;
        } else {
          p.level_fill_pattern(a, 1);
          p.factor(d);
        }
        break;
      case sparsecg::kBLU: {
        int lower, upper;
        a.bandwidth(lower, upper);
        a.to_band(band, 2 * std::max(lower, upper) + 1);
        band.decompose();
        break;
      }
      case sparsecg::kBSGS: a.block_inverse(blocks, 2, false); break;
      default: break;
    }
    cg.D = &d;
    cg.P = &p;
    cg.band = &band;
    cg.blocks = &blocks;
    return true;
  }

  Mx a;
  dvector b, d;
  SparseMx p;
  dbandmxp band;
  dtensor blocks;
  dvectorpool vectors{0, 0};
};

