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

// z = M v for the forward preconditioner step of PCG and Bicgstab (C v for
// LSQR); code 4 is the Cholesky factor for PCG and the LU factor (pivots in D)
// for the others.
void sparsecg::precondition(dvector& out, dvector& in) {
  switch (active_) {
    case kDInv:
    case kAtA: out.prod(*D, in, pool); break;
    case kBInv: P->mv(out, in, pool); break;
    case kILU:
      if (method == kPCG) P->ic_solve(out, in, pool);
      else P->lu_solve(out, *D, in, pool);
      break;
    case kBLU: band->solve(out, in); break;
    case kSGS: A->sgs_solve(out, in); break;
    case kBSGS: A->bsgs_solve(out, *blocks, in); break;
    default: out.copy(in, pool); break;
  }
}

bool sparsecg::AvO(dvector& out, dvector& in) {
  dvector& tmp = w(3);
  switch (active_) {
    case kNone: A->mv(out, in, pool); return true;
    case kDInv:
    case kAtA:
      tmp.prod(*D, in, pool);
      A->mv(out, tmp, pool);
      out.mul(*D, pool);
      return true;
    case kBInv:
      P->mv(out, in, pool);
      A->mv(tmp, out, pool);
      P->mv(out, tmp, pool);
      return true;
    case kILU:
      P->ic_upper_solve(out, in, pool);
      A->mv(tmp, out, pool);
      P->ic_lower_solve(out, tmp, pool);
      return true;
    case kBLU:
      band->backward(out, in);
      A->mv(tmp, out, pool);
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
      case kAtA: r.prod(*D, *b, pool); break;
      case kBInv: P->mv(r, *b, pool); break;
      case kILU: P->ic_lower_solve(r, *b, pool); break;
      case kBLU: band->forward(r, *b); break;
      default: r.copy(*b, pool); break;
    }
    p.copy(r, pool);
    rr = r.dot(r, 0, pool);
  } else if (phase == 2) {
    AvO(q, p);
    den = p.dot(q, 0, pool);
    alpha = guarded(rr, den);
    prev_rr = nonzero(rr);
    step_solution_residual(xv, alpha, p, r, -alpha, q, pool, rr, xx_);
    have_xx_ = true;
    beta = rr / prev_rr;
    p.zaxpy(beta, p, r, pool);
  } else if (phase == 3) {
    // The iterate of the split system is mapped back to the solution.
    switch (active_) {
      case kDInv:
      case kAtA: xv.mul(*D, pool); break;
      case kBInv:
        tmp.copy(xv, pool);
        P->mv(xv, tmp, pool);
        break;
      case kILU: P->ic_upper_solve(xv, xv, pool); break;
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
    r.copy(*b, pool);
    precondition(z, r);
    p.copy(z, pool);
    rho = r.dot(z, 0, pool);
    rr = r.dot(r, 0, pool);
  } else if (phase == 2) {
    SparseMx::product_dots dots;
    dots.with = &p;
    A->mv(q, p, pool, dots);
    den = dots.with_y;
    alpha = guarded(rho, den);
    step_solution_residual(xv, alpha, p, r, -alpha, q, pool, rr, xx_);
    have_xx_ = true;
    prev_rho = nonzero(rho);
    precondition(z, r);
    rho = r.dot(z, 0, pool);
    beta = rho / prev_rho;
    p.zaxpy(beta, p, z, pool);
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
      case kAtA: r.prod(*D, *b, pool); break;
      case kBInv: P->mv(r, *b, pool); break;
      case kILU: P->lu_solve(r, *D, *b, pool); break;
      case kSGS:
      case kBSGS: A->sgs_solve(r, *b); break;
      default: r.copy(*b, pool); break;
    }
    p.copy(r, pool);
    rt.copy(r, pool);
    pt.copy(rt, pool);
    rho = rt.dot(r, 0, pool);
    rr = rho;
  } else if (phase == 2) {
    switch (active_) {
      case kDInv:
      case kAtA:
        wv.prod(*D, pt, pool);
        A->mtv(at, wv, pool, vectors);
        A->mv(ap, p, pool);
        wv.prod(*D, ap, pool);
        break;
      case kBInv:
        P->mtv(wv, pt, pool, vectors);
        A->mtv(at, wv, pool, vectors);
        A->mv(ap, p, pool);
        P->mv(wv, ap, pool);
        break;
      case kILU:
        P->lu_solvet(wv, *D, pt);
        A->mtv(at, wv, pool, vectors);
        A->mv(ap, p, pool);
        P->lu_solve(wv, *D, ap, pool);
        break;
      case kSGS:
        A->sgs_solvet(wv, pt);
        A->mtv(at, wv, pool, vectors);
        A->mv(ap, p, pool);
        A->sgs_solve(wv, ap);
        break;
      case kBSGS: A->bsgs_solvet(wv, *blocks, pt); break;
      default:
        A->mtv(at, pt, pool, vectors);
        A->mv(wv, p, pool);
        break;
    }
    den = pt.dot(wv, 0, pool);
    if (den == 0) den = 1.0;
    else alpha = rho / den;
    if (alpha == 0) alpha = 0.01;
    xv.zaxpy(alpha, p, xv, pool);
    r.zaxpy(-alpha, wv, r, pool);
    rt.zaxpy(-alpha, at, rt, pool);
    prev_rho = nonzero(rho);
    rho = rt.dot(r, 0, pool);
    rr = r.dot(r, 0, pool);
    beta = rho / prev_rho;
    if (beta == 0) beta = 1.0;
    p.zaxpy(beta, p, r, pool);
    pt.zaxpy(beta, pt, rt, pool);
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
    r.copy(*b, pool);
    rt.copy(r, pool);
    rho = rt.dot(r, 0, pool);
    rr = rho;
    p.copy(r, pool);
    precondition(ph, p);
  } else if (phase == 2) {
    SparseMx::product_dots dots;
    dots.with = &rt;
    A->mv(v, ph, pool, dots);
    den = dots.with_y;
    alpha = guarded(rho, den);
    r.zaxpy(-alpha, v, r, pool);  // r now holds s = r - alpha v
    precondition(sh, r);
    dots.with = &r;
    dots.self = true;
    A->mv(t, sh, pool, dots);
    ts = dots.with_y;
    tt = dots.y_y;
    omega = ts / tt;
    xx_ = step_solution_twice(xv, alpha, ph, omega, sh, pool);
    have_xx_ = true;
    prev_rho = nonzero(rho);
    step_residual(r, -omega, t, rt, pool, rho, rr);
    beta = (rho / prev_rho) * (alpha / omega);
    step_direction(p, -omega, v, beta, r, pool);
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
        tmp.prod(*D, z, pool);
        out.prod(*D, tmp, pool);
        rho = tmp.dot(tmp, 0, pool);
        break;
      case kBInv:
        P->mtv(tmp, z, pool, vectors);
        P->mv(out, tmp, pool);
        rho = tmp.dot(tmp, 0, pool);
        break;
      case kILU:
        P->ic_solve(tmp, z, pool);
        P->ic_solve(out, tmp, pool);
        rho = tmp.dot(tmp, 0, pool);
        break;
      default:
        rho = z.dot(z, 0, pool);
        if (&out != &z) out.copy(z, pool);
        break;
    }
  };
  if (phase == 1) {
    rho = 1.0;
    den = 0;
    r.copy(*b, pool);
    A->mtv(z, r, pool, vectors);
    direction(p);
    rr = r.dot(r, 0, pool);
  } else if (phase == 2) {
    A->mv(z, p, pool);
    den = z.dot(z, 0, pool);
    alpha = guarded(rho, den);
    xv.zaxpy(alpha, p, xv, pool);
    r.zaxpy(-alpha, z, r, pool);
    rr = r.dot(r, 0, pool);
    prev_rho = nonzero(rho);
    A->mtv(z, r, pool, vectors);
    direction(z);
    beta = rho / prev_rho;
    p.zaxpy(beta, p, z, pool);
  }
}

void sparsecg::do_lsqr(int phase) {
  if (phase == 0) return take_work(5);
  if (phase == 4) return give_back_work();
  dvector &u = w(1), &v = w(2), &tmp = w(3), &wv = w(4), &tmp2 = w(5);
  dvector& xv = *x;
  // out = C^T A^T u, with tmp2 holding A^T u.
  auto adjoint = [&](dvector& out) {
    A->mtv(tmp2, u, pool, vectors);
    switch (active_) {
      case kDInv:
      case kAtA: out.prod(*D, tmp2, pool); break;
      case kBInv: P->mtv(out, tmp2, pool, vectors); break;
      case kILU: P->lu_solvet(out, *D, tmp2); break;
      default: out.copy(tmp2, pool); break;
    }
  };
  if (phase == 1) {
    u.copy(*b, pool);
    beta = std::sqrt(u.selfdot(0, pool));
    u.mulc(1.0 / beta, pool);
    adjoint(v);
    alpha = std::sqrt(v.selfdot(0, pool));
    v.mulc(1.0 / alpha, pool);
    wv.copy(v, pool);
    phibar = beta;
    rhobar = alpha;
    rr = wv.dot(wv, 0, pool);
  } else if (phase == 2) {
    precondition(tmp2, v);  // tmp2 = C v
    A->mv(tmp, tmp2, pool);
    u.zaxpy(-alpha, u, tmp, pool);
    beta = std::sqrt(u.selfdot(0, pool));
    u.mulc(1.0 / beta, pool);
    adjoint(tmp);
    v.zaxpy(-beta, v, tmp, pool);
    alpha = std::sqrt(v.selfdot(0, pool));
    v.mulc(1.0 / alpha, pool);
    lrho = std::sqrt(rhobar * rhobar + beta * beta);
    c = rhobar / lrho;
    s = beta / lrho;
    theta = s * alpha;
    rhobar = -c * alpha;
    phi = c * phibar;
    phibar = s * phibar;
    xv.zaxpy(phi / lrho, wv, xv, pool);
    wv.zaxpy(-theta / lrho, wv, v, pool);
    rr = wv.dot(wv, 0, pool);
  } else if (phase == 3) {
    // The iterate solves A C y = b: the solution is C y.
    tmp.copy(xv, pool);
    precondition(xv, tmp);
  }
}
