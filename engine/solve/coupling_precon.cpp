// The preconditioner of the scaled system, or the band factor that DIRECT solves with.
#include <algorithm>
#include <cstdio>

#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/fem/operate.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/solve/cgsolve.h"
#include "engine/solve/coupling.h"
#include "engine/solve/steady_messages.h"

namespace coupling {

namespace {

// The band of A that the LU works on.
void band_of(pderec* p, SparseMx& A, int width) {
  p->bandprecon.release();
  A.to_band(p->bandprecon, width);
}

// One preconditioner code; false when its factorisation failed.
bool try_precon(pderec* p, SparseMx& A, int code) {
  sparsecg& s = p->solver;
  cmatrix& P = p->precon_matrix;
  s.D = &p->precon_diag;
  s.P = &P;
  s.band = &p->bandprecon;
  switch (code) {
    case 0:
      s.preconditioner = sparsecg::kNone;
      p->precon_diag.resize(0);
      return true;
    case 1:
      A.diag_inverse(p->precon_diag, p->method == 0);
      s.preconditioner = sparsecg::kDInv;
      return true;
    case 2:
      A.column_scale_factors(p->precon_diag, 1);
      s.preconditioner = sparsecg::kAtA;
      return true;
    case 3: {
      compmesh& m = problem_mesh(p);
      cmatrix::diag_bip(A, P, p->scalar_norms, p->row_blocks, m.NODES, p->method == 0);
      s.preconditioner = sparsecg::kBInv;
      return true;
    }
    case 4: {
      P.problem = p;
      if (p->SYMMETRIC) {
        if (p->ICCG_level < 2) {
          // The factor's rows laid out at once, as the solve will hold them.
          lvector lengths(A.nrows, A.nrows);
          for (int i = 1; i <= A.nrows; ++i) lengths[i] = A.row[i].len;
          P.resize(A.nrows, A.maxrows);
          P.lay_rows(lengths);
          P.copy(A);
        } else if (p->ICCG_level == 2) {
          P.aat_pattern(A, false);
          for (int i = 1; i <= A.nrows; ++i)
            for (int k = 1; k <= A.row[i].len; ++k) P.store_element(i, A.row[i].keys[k], A.row[i].values[k], 0);
        } else {
          P.level_fill_pattern(A, 1);
        }
        if (!P.ic_factor(p->nodal_unknowns, p->owner ? p->owner->pool() : nullptr)) {
          P.release();
          return false;
        }
      } else {
        if (p->FILL_LU == pderec::choice_on) P.fill_pattern(A);
        else P.level_fill_pattern(A, p->ILUPRECON_level);
        P.factor(p->precon_diag);
      }
      s.preconditioner = sparsecg::kILU;
      return true;
    }
    case 5: {
      std::printf("BAND FACTOR\n");
      std::fprintf(thread_out(), "BANDLU PRECON\n");
      band_of(p, A, p->BANDLU_width);
      if (p->bandprecon.decompose() == 0) {
        p->bandprecon.release();
        return false;
      }
      s.preconditioner = sparsecg::kBLU;
      return true;
    }
    default:
      return true;
  }
}

// The diagonal preconditioner that stands in for one that cannot be had: block
// inverses only with more than one unknown per node.
int fallback_code(pderec* p) { return p->BIPRECON == pderec::choice_off || nodal_count(p) <= 1 ? 1 : 3; }

}  // namespace

void build_precon(pderec* p, SparseMx& A) {
  TRACE("coupling::build_precon");
  if (p->DIRECT) {
    A.compress();
    int lower = 0, upper = 0;
    A.bandwidth(lower, upper);
    band_of(p, A, 2 * std::max(lower, upper) + 1);
    // A singular matrix has no direct solution: reported, not solved.
    if (p->bandprecon.decompose() == 0) cgsolve::refuse_singular(p);
    return;
  }
  // Only Orthomin and PCG apply a band factor: any other method would leave it unused.
  if (p->precon == 5 && p->method != 0 && p->method != 4) p->precon = fallback_code(p);
  if (try_precon(p, A, p->precon)) return;
  p->precon = fallback_code(p);
  try_precon(p, A, p->precon);
}

}  // namespace coupling
