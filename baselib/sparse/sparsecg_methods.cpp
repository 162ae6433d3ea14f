// The six Krylov methods of the iterative solver, each in its five phases, and
// the way each applies the preconditioner codes.
#include <cmath>

#include "baselib/numerics/dbandmx.h"
#include "baselib/sparse/krylov_steps.h"
#include "baselib/sparse/sparsecg.h"
#include "baselib/sparse/sparsemx.h"

namespace {

// a / b, or a itself when b is exactly 0.
inline double guarded(double a, double b) { return b != 0 ? a / b : a; }
// A zero inner product is replaced by 1 where it divides the next one.
inline double nonzero(double v) { return v != 0 ? v : 1.0; }

}  // namespace

// A symmetric system gets an incomplete Cholesky factor and any other an LU
// factor, whichever method was chosen: an LU solve of a Cholesky factor read a
// pivot vector never filled (a crash), and a Cholesky solve of an LU factor
// made values that are not numbers.
bool sparsecg::cholesky_held() const {
  if (P->factor_form == SparseMx::cholesky_factor) return true;
  if (P->factor_form == SparseMx::lu_factor) return false;
  return method == kOrthomin || method == kPCG || method == kVandenberg;
}

void sparsecg::factor_solve(dvector& out, dvector& in) {
  if (cholesky_held()) P->ic_solve(out, in, ppool_);
  else P->lu_solve(out, *D, in, ppool_);
}

void sparsecg::factor_solvet(dvector& out, dvector& in) {
  if (cholesky_held()) P->ic_solve(out, in, ppool_);
  else P->lu_solvet(out, *D, in);
}

// z = M v for the forward preconditioner step of PCG and Bicgstab (C v for
// LSQR); code 4 is the incomplete factor in P.
void sparsecg::precondition(dvector& out, dvector& in) {
  switch (active_) {
    case kDInv:
    case kAtA: out.prod(*D, in, vpool_); break;
    case kBInv: P->mv(out, in, ppool_); break;
    case kILU: factor_solve(out, in); break;
    case kBLU: band->solve(out, in); break;
    case kSGS: A->sgs_solve(out, in); break;
    case kBSGS: A->bsgs_solve(out, *blocks, in); break;
    default: out.copy(in, vpool_); break;
  }
}

bool sparsecg::AvO(dvector& out, dvector& in) {
  dvector& tmp = w(3);
  switch (active_) {
    case kNone: A->mv(out, in, ppool_); return true;
    case kDInv:
    case kAtA:
      tmp.prod(*D, in, vpool_);
      A->mv(out, tmp, ppool_);
      out.mul(*D, vpool_);
      return true;
    case kBInv:
      P->mv(out, in, ppool_);
      A->mv(tmp, out, ppool_);
      P->mv(out, tmp, ppool_);
      return true;
    case kILU:
      P->ic_upper_solve_mv(out, in, *A, tmp, ppool_);
      P->ic_lower_solve(out, tmp, ppool_);
      return true;
    case kBLU:
      band->backward(out, in);
      A->mv(tmp, out, ppool_);
      band->forward(out, tmp);
      return true;
    default: return false;
  }
}

void sparsecg::do_orthomin(int phase) {
  if (phase == 0) return take_work(4);
  if (phase == 4) return give_back_work();
  dvector &r = w(1), &p = w(2), &tmp = w(3), &q = w(4);
  dvector& xv = *x;
  if (phase == 1) {
    rr = 1.0;
    den = 0;
    switch (active_) {
      case kDInv:
      case kAtA: r.prod(*D, *b, vpool_); break;
      case kBInv: P->mv(r, *b, ppool_); break;
      case kILU: P->ic_lower_solve(r, *b, ppool_); break;
      case kBLU: band->forward(r, *b); break;
      default: r.copy(*b, vpool_); break;
    }
    p.copy(r, vpool_);
    rr = ordered_dot(r, r, vpool_);
  } else if (phase == 2) {
    AvO(q, p);
    den = ordered_dot(p, q, vpool_);
    alpha = guarded(rr, den);
    prev_rr = nonzero(rr);
    step_solution_residual(xv, alpha, p, r, -alpha, q, vpool_, rr, xx_);
    have_xx_ = true;
    beta = rr / prev_rr;
    p.zaxpy(beta, p, r, vpool_);
  } else if (phase == 3) {
    // The iterate of the split system is mapped back to the solution.
    switch (active_) {
      case kDInv:
      case kAtA: xv.mul(*D, vpool_); break;
      case kBInv:
        tmp.copy(xv, vpool_);
        P->mv(xv, tmp, ppool_);
        break;
      // By the plan of one thread, as the product trails the iterations' upper
      // sweeps: a pool's plan would be built for this one sweep.
      case kILU: P->ic_upper_solve(xv, xv); break;
      case kBLU: band->backward(xv, xv); break;
      default: break;
    }
  }
}

void sparsecg::do_pcg(int phase) {
  if (phase == 0) return take_work(smoothing > 0 ? 5 : 4);
  if (phase == 4) return give_back_work();
  dvector &r = w(1), &p = w(2), &z = w(3), &q = w(4);
  dvector& xv = *x;
  if (phase == 1) {
    rr = 1.0;
    den = 0;
    r.copy(*b, vpool_);
    precondition(z, r);
    p.copy(z, vpool_);
    rho = ordered_dot(r, z, vpool_);
    rr = ordered_dot(r, r, vpool_);
  } else if (phase == 2) {
    SparseMx::product_dots dots;
    dots.with = &p;
    A->mv(q, p, ppool_, dots);
    den = dots.with_y;
    alpha = guarded(rho, den);
    step_solution_residual(xv, alpha, p, r, -alpha, q, vpool_, rr, xx_);
    have_xx_ = true;
    prev_rho = nonzero(rho);
    precondition(z, r);
    rho = ordered_dot(r, z, vpool_);
    beta = rho / prev_rho;
    p.zaxpy(beta, p, z, vpool_);
  }
}

void sparsecg::do_lanczos(int phase) {
  if (phase == 0) return take_work(7);
  if (phase == 4) return give_back_work();
  dvector &r = w(1), &p = w(2), &ap = w(3), &wv = w(4), &rt = w(5), &pt = w(6), &at = w(7);
  dvector& xv = *x;
  if (phase == 1) {
    switch (active_) {
      case kDInv:
      case kAtA: r.prod(*D, *b, vpool_); break;
      case kBInv: P->mv(r, *b, ppool_); break;
      case kILU: factor_solve(r, *b); break;
      case kSGS:
      case kBSGS: A->sgs_solve(r, *b); break;
      default: r.copy(*b, vpool_); break;
    }
    p.copy(r, vpool_);
    rt.copy(r, vpool_);
    pt.copy(rt, vpool_);
    rho = ordered_dot(rt, r, vpool_);
    rr = rho;
  } else if (phase == 2) {
    switch (active_) {
      case kDInv:
      case kAtA:
        wv.prod(*D, pt, vpool_);
        A->mtv(at, wv, ppool_);
        A->mv(ap, p, ppool_);
        wv.prod(*D, ap, vpool_);
        break;
      case kBInv:
        P->mtv(wv, pt, ppool_);
        A->mtv(at, wv, ppool_);
        A->mv(ap, p, ppool_);
        P->mv(wv, ap, ppool_);
        break;
      case kILU:
        factor_solvet(wv, pt);
        A->mtv(at, wv, ppool_);
        A->mv(ap, p, ppool_);
        factor_solve(wv, ap);
        break;
      case kSGS:
        A->sgs_solvet(wv, pt);
        A->mtv(at, wv, ppool_);
        A->mv(ap, p, ppool_);
        A->sgs_solve(wv, ap);
        break;
      case kBSGS: A->bsgs_solvet(wv, *blocks, pt); break;
      default:
        A->mtv(at, pt, ppool_);
        A->mv(wv, p, ppool_);
        break;
    }
    den = ordered_dot(pt, wv, vpool_);
    if (den == 0) den = 1.0;
    else alpha = rho / den;
    if (alpha == 0) alpha = 0.01;
    xv.zaxpy(alpha, p, xv, vpool_);
    r.zaxpy(-alpha, wv, r, vpool_);
    rt.zaxpy(-alpha, at, rt, vpool_);
    prev_rho = nonzero(rho);
    rho = ordered_dot(rt, r, vpool_);
    rr = ordered_dot(r, r, vpool_);
    beta = rho / prev_rho;
    if (beta == 0) beta = 1.0;
    p.zaxpy(beta, p, r, vpool_);
    pt.zaxpy(beta, pt, rt, vpool_);
  }
}

// BiCGSTAB with the preconditioner on the right: p and r stay unpreconditioned and
// the preconditioned direction is kept apart, so that r is the true residual.
void sparsecg::do_bicgstab(int phase) {
  if (phase == 0) return take_work(7);
  if (phase == 4) return give_back_work();
  dvector &r = w(1), &p = w(2), &ph = w(3), &v = w(4), &rt = w(5), &sh = w(6), &t = w(7);
  dvector& xv = *x;
  if (phase == 1) {
    r.copy(*b, vpool_);
    rt.copy(r, vpool_);
    rho = ordered_dot(rt, r, vpool_);
    rr = rho;
    p.copy(r, vpool_);
    precondition(ph, p);
  } else if (phase == 2) {
    SparseMx::product_dots dots;
    dots.with = &rt;
    A->mv(v, ph, ppool_, dots);
    den = dots.with_y;
    alpha = guarded(rho, den);
    r.zaxpy(-alpha, v, r, vpool_);  // r now holds s = r - alpha v
    precondition(sh, r);
    dots.with = &r;
    dots.self = true;
    A->mv(t, sh, ppool_, dots);
    ts = dots.with_y;
    tt = dots.y_y;
    omega = ts / tt;
    xx_ = step_solution_twice(xv, alpha, ph, omega, sh, vpool_);
    have_xx_ = true;
    prev_rho = nonzero(rho);
    step_residual(r, -omega, t, rt, vpool_, rho, rr);
    beta = (rho / prev_rho) * (alpha / omega);
    step_direction(p, -omega, v, beta, r, vpool_);
    precondition(ph, p);
  }
}

void sparsecg::do_vandenberg(int phase) {
  if (phase == 0) return take_work(4);
  if (phase == 4) return give_back_work();
  dvector &r = w(1), &p = w(2), &tmp = w(3), &z = w(4);
  dvector& xv = *x;
  // out = C C^T z for the gradient z = A^T r, rho = |C^T z|^2. With the Cholesky
  // factor C C^T = (L L^T)^-2 at the start as in the iteration, so that the
  // first step is a conjugate-gradient step as well.
  auto direction = [&](dvector& out) {
    switch (active_) {
      case kDInv:
      case kAtA:
        tmp.prod(*D, z, vpool_);
        out.prod(*D, tmp, vpool_);
        rho = ordered_dot(tmp, tmp, vpool_);
        break;
      case kBInv:
        P->mtv(tmp, z, ppool_);
        P->mv(out, tmp, ppool_);
        rho = ordered_dot(tmp, tmp, vpool_);
        break;
      case kILU:
        // C = (L L^T)^-1 of a Cholesky factor, C = (L U)^-1 of an LU one.
        factor_solvet(tmp, z);
        factor_solve(out, tmp);
        rho = ordered_dot(tmp, tmp, vpool_);
        break;
      default:
        rho = ordered_dot(z, z, vpool_);
        if (&out != &z) out.copy(z, vpool_);
        break;
    }
  };
  if (phase == 1) {
    rho = 1.0;
    den = 0;
    r.copy(*b, vpool_);
    A->mtv(z, r, ppool_);
    direction(p);
    rr = ordered_dot(r, r, vpool_);
  } else if (phase == 2) {
    A->mv(z, p, ppool_);
    den = ordered_dot(z, z, vpool_);
    alpha = guarded(rho, den);
    xv.zaxpy(alpha, p, xv, vpool_);
    r.zaxpy(-alpha, z, r, vpool_);
    rr = ordered_dot(r, r, vpool_);
    prev_rho = nonzero(rho);
    A->mtv(z, r, ppool_);
    direction(z);
    beta = rho / prev_rho;
    p.zaxpy(beta, p, z, vpool_);
  }
}

void sparsecg::do_lsqr(int phase) {
  if (phase == 0) return take_work(5);
  if (phase == 4) return give_back_work();
  dvector &u = w(1), &v = w(2), &tmp = w(3), &wv = w(4), &tmp2 = w(5);
  dvector& xv = *x;
  // out = C^T A^T u, with tmp2 holding A^T u.
  auto adjoint = [&](dvector& out) {
    A->mtv(tmp2, u, ppool_);
    switch (active_) {
      case kDInv:
      case kAtA: out.prod(*D, tmp2, vpool_); break;
      case kBInv: P->mtv(out, tmp2, ppool_); break;
      case kILU: factor_solvet(out, tmp2); break;
      default: out.copy(tmp2, vpool_); break;
    }
  };
  if (phase == 1) {
    u.copy(*b, vpool_);
    beta = std::sqrt(ordered_dot(u, u, vpool_));
    // A zero right side is solved by the start x = 0, as for the other methods;
    // normalised, it made every later value not a number and failed the solve.
    if (beta == 0) {
      rr = 0;
      return;
    }
    u.mulc(1.0 / beta, vpool_);
    adjoint(v);
    alpha = std::sqrt(ordered_dot(v, v, vpool_));
    v.mulc(1.0 / alpha, vpool_);
    wv.copy(v, vpool_);
    phibar = beta;
    rhobar = alpha;
    rr = ordered_dot(wv, wv, vpool_);
  } else if (phase == 2) {
    precondition(tmp2, v);  // tmp2 = C v
    A->mv(tmp, tmp2, ppool_);
    u.zaxpy(-alpha, u, tmp, vpool_);
    beta = std::sqrt(ordered_dot(u, u, vpool_));
    u.mulc(1.0 / beta, vpool_);
    adjoint(tmp);
    v.zaxpy(-beta, v, tmp, vpool_);
    alpha = std::sqrt(ordered_dot(v, v, vpool_));
    v.mulc(1.0 / alpha, vpool_);
    lrho = std::sqrt(rhobar * rhobar + beta * beta);
    c = rhobar / lrho;
    s = beta / lrho;
    theta = s * alpha;
    rhobar = -c * alpha;
    phi = c * phibar;
    phibar = s * phibar;
    xv.zaxpy(phi / lrho, wv, xv, vpool_);
    wv.zaxpy(-theta / lrho, wv, v, vpool_);
    rr = ordered_dot(wv, wv, vpool_);
  } else if (phase == 3) {
    // The iterate solves A C y = b: the solution is C y.
    tmp.copy(xv, vpool_);
    precondition(xv, tmp);
  }
}
