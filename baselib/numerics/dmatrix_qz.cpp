// The generalized real eigenproblem A x = lambda B x by the QZ method of Moler and
// Stewart: Hessenberg-triangular reduction, double-shift QZ iteration, the
// eigenvalue triples of the remaining 2 x 2 blocks, and back substitution of the
// eigenvectors.
//
// The stages follow the published algorithm step by step, so its control flow
// (restarts of the QZ step, the shared complex division) is kept with labels.
#include <cmath>

#include "baselib/numerics/asignb.h"
#include "baselib/numerics/dmatrix.h"
#include "baselib/runtime/exception.h"

namespace {

constexpr double kRoundoff = 2.220446049250313e-16;  // 2^-52

// The Householder vector of (a1, a2): v1, v2 and the ratio u2 = v2 / v1 that
// every 2-element reflection of the method applies as t = x + u2 y,
// x += t v1, y += t v2.
struct reflector2 {
  double u2, v1, v2;
};
reflector2 make_reflector(double a1, double a2) {
  double s = std::fabs(a1) + std::fabs(a2);
  double u1 = a1 / s, u2 = a2 / s;
  double r = asignb(std::sqrt(u1 * u1 + u2 * u2), u1);
  double v1 = -(u1 + r) / r, v2 = -u2 / r;
  return {v2 / v1, v1, v2};
}
inline void reflect(const reflector2& h, double& x, double& y) {
  double t = x + h.u2 * y;
  x += t * h.v1;
  y += t * h.v2;
}

struct reflector3 {
  double u2, u3, v1, v2, v3;
};
reflector3 make_reflector(double a1, double a2, double a3, double s) {
  double u1 = a1 / s, u2 = a2 / s, u3 = a3 / s;
  double r = asignb(std::sqrt(u1 * u1 + u2 * u2 + u3 * u3), u1);
  double v1 = -(u1 + r) / r, v2 = -u2 / r, v3 = -u3 / r;
  return {v2 / v1, v3 / v1, v1, v2, v3};
}
inline void reflect(const reflector3& h, double& x, double& y, double& z) {
  double t = x + h.u2 * y + h.u3 * z;
  x += t * h.v1;
  y += t * h.v2;
  z += t * h.v3;
}

// The complex rotation (c real, s = sr + i si) that maps (a1 + i a1i, a2 + i a2i)
// onto its first component; (1, 0, 0) when the first component is zero.
struct rotation_c {
  double c, sr, si;
};
rotation_c complex_rotation(double a1, double a1i, double a2, double a2i) {
  double c = std::sqrt(a1 * a1 + a1i * a1i);
  if (c == 0) return {c, 1, 0};
  double sr = (a1 * a2 + a1i * a2i) / c, si = (a1 * a2i - a1i * a2) / c;
  double r = std::sqrt(c * c + sr * sr + si * si);
  return {c / r, sr / r, si / r};
}

// Walks the diagonal blocks from the bottom: block(en) handles the block that
// ends at row en and returns true when it was 2 x 2, so that row en-1 is done too.
template <class Block>
void for_blocks_upward(int n, Block block) {
  for (int en = n; en >= 1; --en)
    if (block(en)) --en;
}

}  // namespace

void dmatrix::qz_eigen(dmatrix& B, dvector& alfr, dvector& alfi, dvector& beta, int matz, dmatrix& Z, int& ierr) {
  int n = rows;
  if (B.rows != n || B.cols != n) raise_trap("B: Size Mismatch");
  if (cols != n) matrix_support::dimension_error();
  alfr.resize(n, n);
  alfi.resize(n, n);
  beta.resize(n, n);
  if (Z.rows != n || Z.cols != n) Z.Resize(n, n, 0);
  int want = matz & 0xFFFF;
  qz_hessenberg(B, want, Z);
  qz_iterate(B, 0, want, Z, ierr);
  qz_values(B, alfr, alfi, beta, want, Z);
  if (want && ierr == 0) qz_vectors(B, alfr, alfi, beta, Z);
}

// A to upper Hessenberg and B to upper triangular form; Z starts as the
// identity and collects the right-hand transformations.
void dmatrix::qz_hessenberg(dmatrix& B, int matz, dmatrix& Z) {
  dmatrix& a = *this;
  dmatrix& b = B;
  int n = rows;
  if (matz) Z.identity(0, 1);
  if (n <= 1) return;
  for (int l = 1; l <= n - 1; ++l) {
    int l1 = l + 1;
    double s = 0;
    for (int i = l1; i <= n; ++i) s += std::fabs(b(i, l));
    if (s == 0) continue;
    s += std::fabs(b(l, l));
    double r = 0;
    for (int i = l; i <= n; ++i) {
      b(i, l) /= s;
      r += b(i, l) * b(i, l);
    }
    r = asignb(std::sqrt(r), b(l, l));
    b(l, l) += r;
    double rho = r * b(l, l);
    for (int j = l1; j <= n; ++j) {
      double t = 0;
      for (int i = l; i <= n; ++i) t += b(i, l) * b(i, j);
      t = -t / rho;
      for (int i = l; i <= n; ++i) b(i, j) += t * b(i, l);
    }
    for (int j = 1; j <= n; ++j) {
      double t = 0;
      for (int i = l; i <= n; ++i) t += b(i, l) * a(i, j);
      t = -t / rho;
      for (int i = l; i <= n; ++i) a(i, j) += t * b(i, l);
    }
    b(l, l) = -s * r;
    for (int i = l1; i <= n; ++i) b(i, l) = 0;
  }
  if (n == 2) return;
  for (int k = 1; k <= n - 2; ++k) {
    for (int l = n - 1; l >= k + 1; --l) {
      int l1 = l + 1;
      // Zero a(l+1, k) from the left.
      if (std::fabs(a(l, k)) + std::fabs(a(l1, k)) == 0) continue;
      reflector2 h = make_reflector(a(l, k), a(l1, k));
      for (int j = k; j <= n; ++j) reflect(h, a(l, j), a(l1, j));
      a(l1, k) = 0;
      for (int j = l; j <= n; ++j) reflect(h, b(l, j), b(l1, j));
      // Zero b(l+1, l) from the right.
      if (std::fabs(b(l1, l1)) + std::fabs(b(l1, l)) == 0) continue;
      h = make_reflector(b(l1, l1), b(l1, l));
      for (int i = 1; i <= l1; ++i) reflect(h, b(i, l1), b(i, l));
      b(l1, l) = 0;
      for (int i = 1; i <= n; ++i) reflect(h, a(i, l1), a(i, l));
      if (matz)
        for (int i = 1; i <= n; ++i) reflect(h, Z(i, l1), Z(i, l));
    }
  }
}

// Double-shift QZ steps until A is quasi-triangular. ierr is the index of the
// eigenvalue sought when 30 n steps did not suffice. epsb is left in B(n,1).
void dmatrix::qz_iterate(dmatrix& B, double eps, int matz, dmatrix& Z, int& ierr) {
  dmatrix& a = *this;
  dmatrix& b = B;
  int n = rows;
  ierr = 0;
  double anorm = 0, bnorm = 0;
  for (int i = 1; i <= n; ++i) {
    double ani = i != 1 ? std::fabs(a(i, i - 1)) : 0.0, bni = 0;
    for (int j = i; j <= n; ++j) {
      ani += std::fabs(a(i, j));
      bni += std::fabs(b(i, j));
    }
    if (ani > anorm) anorm = ani;
    if (bni > bnorm) bnorm = bni;
  }
  if (anorm == 0) anorm = 1;
  if (bnorm == 0) bnorm = 1;
  double ep = eps > 0 ? eps : kRoundoff;
  double epsa = ep * anorm, epsb = ep * bnorm;

  int lor1 = 1, enorn = n, en = n, itn = 30 * n;
  int its = 0, na = 0, enm2 = 0, ish = 0, l = 0, lm1 = 0, l1 = 0, ld = 0;
  double a1 = 0, a2 = 0, a3 = 0, a11 = 0, a21 = 0, a12 = 0, a22 = 0, a33 = 0, a34 = 0, a43 = 0, a44 = 0;
  double b11 = 0, b12 = 0, b22 = 0, b33 = 0, b34 = 0, b44 = 0, sh = 0, t = 0, r = 0, s = 0;

new_eigenvalue:  // begin a QZ step on the active block 1..en
  if (en <= 2) goto done;
  if (!matz) enorn = en;
  its = 0;
  na = en - 1;
  enm2 = na - 1;

check_split:
  ish = 2;
  for (l = en; l >= 1; --l) {
    lm1 = l - 1;
    if (l == 1) goto small_top;
    if (std::fabs(a(l, lm1)) <= epsa) break;
  }
split:
  a(l, lm1) = 0;
  if (l >= na) {  // a 1 x 1 or 2 x 2 block is isolated
    en = lm1;
    goto new_eigenvalue;
  }
small_top:
  ld = l;
small_b:
  l1 = l + 1;
  b11 = b(l, l);
  if (std::fabs(b11) <= epsb) {
    b(l, l) = 0;
    reflector2 h = make_reflector(a(l, l), a(l1, l));
    for (int j = l; j <= enorn; ++j) {
      reflect(h, a(l, j), a(l1, j));
      reflect(h, b(l, j), b(l1, j));
    }
    if (l != 1) a(l, lm1) = -a(l, lm1);
    lm1 = l;
    l = l1;
    goto split;
  }
  a11 = a(l, l) / b11;
  a21 = a(l1, l) / b11;
  if (ish == 1) goto single_shift;
  if (itn == 0) {
    ierr = en;
    goto done;
  }
  if (its == 10) {  // ad hoc shift
    a1 = 0;
    a2 = 1;
    a3 = 1.1605;
    goto step;
  }
  b22 = b(l1, l1);
  if (std::fabs(b22) < epsb) b22 = epsb;
  b33 = b(na, na);
  if (std::fabs(b33) < epsb) b33 = epsb;
  b44 = b(en, en);
  if (std::fabs(b44) < epsb) b44 = epsb;
  a33 = a(na, na) / b33;
  a34 = a(na, en) / b44;
  a43 = a(en, na) / b33;
  a44 = a(en, en) / b44;
  b34 = b(na, en) / b44;
  t = 0.5 * (a43 * b34 - a33 - a44);
  r = t * t + a34 * a43 - a33 * a44;
  if (r >= 0) {
    // A single real shift; look for two consecutive small sub-diagonal elements.
    ish = 1;
    r = std::sqrt(r);
    sh = -t + r;
    s = -t - r;
    if (std::fabs(s - a44) < std::fabs(sh - a44)) sh = s;
    for (l = enm2; l > ld; --l) {
      lm1 = l - 1;
      l1 = l + 1;
      t = a(l, l);
      if (std::fabs(b(l, l)) > epsb) t -= sh * b(l, l);
      if (std::fabs(a(l, lm1)) <= std::fabs(t / a(l1, l)) * epsa) goto small_b;
    }
    l = ld;
  single_shift:
    a1 = a11 - sh;
    a2 = a21;
    if (l != ld) a(l, lm1) = -a(l, lm1);
    goto step;
  }
  // Double shift: the zeroth column of the shifted pencil.
  a12 = a(l, l1) / b22;
  a22 = a(l1, l1) / b22;
  b12 = b(l, l1) / b22;
  a1 = ((a33 - a11) * (a44 - a11) - a34 * a43 + a43 * b34 * a11) / a21 + a12 - a11 * b12;
  a2 = (a22 - a11) - a21 * b12 - (a33 - a11) - (a44 - a11) + a43 * b34;
  a3 = a(l1 + 1, l1) / b22;

step:
  ++its;
  --itn;
  if (!matz) lor1 = ld;
  for (int k = l; k <= na; ++k) {
    bool notlas = k != na && ish == 2;
    int k1 = k + 1, k2 = k + 2, km1 = k - 1 > l ? k - 1 : l;
    int ll = en < k1 + ish ? en : k1 + ish;
    if (!notlas) {
      // Zero a(k+1, k-1).
      if (k != l) {
        a1 = a(k, km1);
        a2 = a(k1, km1);
      }
      if (std::fabs(a1) + std::fabs(a2) == 0) goto check_split;
      reflector2 h = make_reflector(a1, a2);
      for (int j = km1; j <= enorn; ++j) {
        reflect(h, a(k, j), a(k1, j));
        reflect(h, b(k, j), b(k1, j));
      }
      if (k != l) a(k1, km1) = 0;
    } else {
      // Zero a(k+1, k-1) and a(k+2, k-1).
      if (k != l) {
        a1 = a(k, km1);
        a2 = a(k1, km1);
        a3 = a(k2, km1);
      }
      s = std::fabs(a1) + std::fabs(a2) + std::fabs(a3);
      if (s == 0) continue;
      reflector3 h = make_reflector(a1, a2, a3, s);
      for (int j = km1; j <= enorn; ++j) {
        reflect(h, a(k, j), a(k1, j), a(k2, j));
        reflect(h, b(k, j), b(k1, j), b(k2, j));
      }
      if (k != l) {
        a(k1, km1) = 0;
        a(k2, km1) = 0;
      }
      // Zero b(k+2, k+1) and b(k+2, k).
      s = std::fabs(b(k2, k2)) + std::fabs(b(k2, k1)) + std::fabs(b(k2, k));
      if (s != 0) {
        h = make_reflector(b(k2, k2), b(k2, k1), b(k2, k), s);
        for (int i = lor1; i <= ll; ++i) {
          reflect(h, a(i, k2), a(i, k1), a(i, k));
          reflect(h, b(i, k2), b(i, k1), b(i, k));
        }
        b(k2, k) = 0;
        b(k2, k1) = 0;
        if (matz)
          for (int i = 1; i <= n; ++i) reflect(h, Z(i, k2), Z(i, k1), Z(i, k));
      }
    }
    // Zero b(k+1, k).
    if (std::fabs(b(k1, k1)) + std::fabs(b(k1, k)) == 0) continue;
    reflector2 h = make_reflector(b(k1, k1), b(k1, k));
    for (int i = lor1; i <= ll; ++i) {
      reflect(h, a(i, k1), a(i, k));
      reflect(h, b(i, k1), b(i, k));
    }
    b(k1, k) = 0;
    if (matz)
      for (int i = 1; i <= n; ++i) reflect(h, Z(i, k1), Z(i, k));
  }
  goto check_split;

done:
  if (n > 1) b(n, 1) = epsb;
}

// Reduces the remaining 2 x 2 blocks and stores (alfr + i alfi) / beta for
// every eigenvalue, beta >= 0; a complex pair takes two consecutive positions.
void dmatrix::qz_values(dmatrix& B, dvector& alfr, dvector& alfi, dvector& beta, int matz, dmatrix& Z) {
  dmatrix& a = *this;
  dmatrix& b = B;
  int n = rows;
  if (n == 0) return;
  double epsb = b(n, 1);
  for_blocks_upward(n, [&](int en) {
    int na = en - 1;
    if (en == 1 || a(en, na) == 0) {  // a 1 x 1 block: one real root
      alfr[en] = b(en, en) < 0 ? -a(en, en) : a(en, en);
      beta[en] = std::fabs(b(en, en));
      alfi[en] = 0;
      return false;
    }
    double an = 0, bn = 0, e = 0, ei = 0, a1 = 0, a2 = 0, s, t, c, d;
    double a11 = 0, a12 = 0, a21 = 0, a22 = 0, b11 = 0, b12 = 0, b22 = 0;
    bool real_q_from_a = false;  // choose q from A's column (else from B's)
    if (std::fabs(b(na, na)) <= epsb) {
      real_q_from_a = true;
      goto apply_q;
    }
    if (std::fabs(b(en, en)) <= epsb) {
      a1 = a(en, en);
      a2 = a(en, na);
      bn = 0;
      goto apply_z;
    }
    an = std::fabs(a(na, na)) + std::fabs(a(na, en)) + std::fabs(a(en, na)) + std::fabs(a(en, en));
    bn = std::fabs(b(na, na)) + std::fabs(b(na, en)) + std::fabs(b(en, en));
    a11 = a(na, na) / an;
    a12 = a(na, en) / an;
    a21 = a(en, na) / an;
    a22 = a(en, en) / an;
    b11 = b(na, na) / bn;
    b12 = b(na, en) / bn;
    b22 = b(en, en) / bn;
    e = a11 / b11;
    ei = a22 / b22;
    s = a21 / (b11 * b22);
    t = (a22 - e * b22) / b22;
    if (std::fabs(e) > std::fabs(ei)) {
      e = ei;
      t = (a11 - e * b11) / b11;
    }
    c = 0.5 * (t - s * b12);
    d = c * c + s * (a12 - e * b12);
    if (d < 0) {
      // Two complex roots: the diagonal the complex transformations would give.
      e += c;
      ei = std::sqrt(-d);
      double a11r = a11 - e * b11, a11i = ei * b11, a12r = a12 - e * b12, a12i = ei * b12;
      double a22r = a22 - e * b22, a22i = ei * b22, a1i, a2i;
      if (std::fabs(a11r) + std::fabs(a11i) + std::fabs(a12r) + std::fabs(a12i) <
          std::fabs(a21) + std::fabs(a22r) + std::fabs(a22i)) {
        a1 = a22r;
        a1i = a22i;
        a2 = -a21;
        a2i = 0;
      } else {
        a1 = a12r;
        a1i = a12i;
        a2 = -a11r;
        a2i = -a11i;
      }
      auto [cz, szr, szi] = complex_rotation(a1, a1i, a2, a2i);
      if (an < (std::fabs(e) + ei) * bn) {
        a1 = cz * a11 + szr * a12;
        a1i = szi * a12;
        a2 = cz * a21 + szr * a22;
        a2i = szi * a22;
      } else {
        a1 = cz * b11 + szr * b12;
        a1i = szi * b12;
        a2 = szr * b22;
        a2i = szi * b22;
      }
      auto [cq, sqr, sqi] = complex_rotation(a1, a1i, a2, a2i);
      double ssr = sqr * szr + sqi * szi, ssi = sqr * szi - sqi * szr;
      for (int i = 1; i <= 2; ++i) {
        double tr, ti, dr, di;
        if (i == 1) {
          tr = cq * cz * a11 + cq * szr * a12 + sqr * cz * a21 + ssr * a22;
          ti = cq * szi * a12 - sqi * cz * a21 + ssi * a22;
          dr = cq * cz * b11 + cq * szr * b12 + ssr * b22;
          di = cq * szi * b12 + ssi * b22;
        } else {
          tr = ssr * a11 - sqr * cz * a12 - cq * szr * a21 + cq * cz * a22;
          ti = -ssi * a11 - sqi * cz * a12 + cq * szi * a21;
          dr = ssr * b11 - sqr * cz * b12 + cq * cz * b22;
          di = -ssi * b11 - sqi * cz * b12;
        }
        double tt = ti * dr - tr * di;
        int j = tt < 0 ? en : na;
        double rr = std::sqrt(dr * dr + di * di);
        beta[j] = bn * rr;
        alfr[j] = an * (tr * dr + ti * di) / rr;
        alfi[j] = an * tt / rr;
      }
      return true;
    }
    // Two real roots: zero both a(en, na) and b(en, na).
    e += c + asignb(std::sqrt(d), c);
    a11 -= e * b11;
    a12 -= e * b12;
    a22 -= e * b22;
    if (std::fabs(a11) + std::fabs(a12) < std::fabs(a21) + std::fabs(a22)) {
      a1 = a22;
      a2 = a21;
    } else {
      a1 = a12;
      a2 = a11;
    }
  apply_z : {
    reflector2 h = make_reflector(a1, a2);
    for (int i = 1; i <= en; ++i) {
      reflect(h, a(i, en), a(i, na));
      reflect(h, b(i, en), b(i, na));
    }
    if (matz)
      for (int i = 1; i <= n; ++i) reflect(h, Z(i, en), Z(i, na));
    if (bn == 0) goto zero_below;
    real_q_from_a = an < std::fabs(e) * bn;
  }
  apply_q:
    if (real_q_from_a) {
      a1 = a(na, na);
      a2 = a(en, na);
    } else {
      a1 = b(na, na);
      a2 = b(en, na);
    }
    if (std::fabs(a1) + std::fabs(a2) != 0) {
      reflector2 h = make_reflector(a1, a2);
      for (int j = na; j <= n; ++j) {
        reflect(h, a(na, j), a(en, j));
        reflect(h, b(na, j), b(en, j));
      }
    }
  zero_below:
    a(en, na) = 0;
    b(en, na) = 0;
    alfr[na] = b(na, na) < 0 ? -a(na, na) : a(na, na);
    alfr[en] = b(en, en) < 0 ? -a(en, en) : a(en, en);
    beta[na] = std::fabs(b(na, na));
    beta[en] = std::fabs(b(en, en));
    alfi[en] = 0;
    alfi[na] = 0;
    return true;
  });
  b(n, 1) = epsb;
}

// Back substitution of the eigenvectors of the triangular pencil into B's upper
// triangle, transformation by Z, and normalisation to a largest modulus of 1.
void dmatrix::qz_vectors(dmatrix& B, dvector& alfr, dvector& alfi, dvector& beta, dmatrix& Z) {
  dmatrix& a = *this;
  dmatrix& b = B;
  int n = rows;
  if (n == 0) return;
  double epsb = b(n, 1);
  for_blocks_upward(n, [&](int en) {
    int na = en - 1;
    int isw = 1;  // 2 while inside a 2 x 2 block of the back substitution
    if (alfi[en] == 0) {
      // A real vector.
      int m = en;
      b(en, en) = 1;
      if (na == 0) return false;
      double alfm = alfr[m], betm = beta[m];
      double zz = 0, s = 0;
      for (int i = en - 1; i >= 1; --i) {
        double w = betm * a(i, i) - alfm * b(i, i);
        double r = 0;
        for (int j = m; j <= en; ++j) r += (betm * a(i, j) - alfm * b(i, j)) * b(j, en);
        if (i != 1 && isw != 2 && betm * a(i, i - 1) != 0) {
          zz = w;
          s = r;
          isw = 3 - isw;
          continue;
        }
        m = i;
        if (isw != 2) {
          double t = w == 0 ? epsb : w;
          b(i, en) = -r / t;
          continue;
        }
        double x = betm * a(i, i + 1) - alfm * b(i, i + 1), y = betm * a(i + 1, i);
        double q = w * zz - x * y;
        double t = (x * s - zz * r) / q;
        b(i, en) = t;
        b(i + 1, en) = std::fabs(x) > std::fabs(zz) ? (-r - w * t) / x : (-s - y * t) / zz;
        isw = 3 - isw;
      }
      return false;
    }
    // A complex vector: the last component chosen imaginary, so that the
    // eigenvector matrix is triangular.
    int m = na;
    double almr = alfr[m], almi = alfi[m], betm = beta[m];
    double y = betm * a(en, na);
    b(na, na) = -almi * b(en, en) / y;
    b(na, en) = (almr * b(en, en) - betm * a(en, en)) / y;
    b(en, na) = 0;
    b(en, en) = 1;
    double zz = 0, z1 = 0, r = 0, s = 0;
    for (int i = na - 1; i >= 1; --i) {
      double w = betm * a(i, i) - almr * b(i, i), w1 = -almi * b(i, i);
      double ra = 0, sa = 0;
      for (int j = m; j <= en; ++j) {
        double x = betm * a(i, j) - almr * b(i, j), x1 = -almi * b(i, j);
        ra += x * b(j, na) - x1 * b(j, en);
        sa += x * b(j, en) + x1 * b(j, na);
      }
      if (i != 1 && isw != 2 && betm * a(i, i - 1) != 0) {
        zz = w;
        z1 = w1;
        r = ra;
        s = sa;
        isw = 2;
        continue;
      }
      m = i;
      // (t1, t2) = (tr, ti) / (dr, di), without overflow in the division.
      auto divide = [](double tr, double ti, double dr, double di, double& t1, double& t2) {
        if (std::fabs(di) > std::fabs(dr)) {
          double rr = dr / di, d = dr * rr + di;
          t1 = (tr * rr + ti) / d;
          t2 = (ti * rr - tr) / d;
        } else {
          double rr = di / dr, d = dr + di * rr;
          t1 = (tr + ti * rr) / d;
          t2 = (ti - tr * rr) / d;
        }
      };
      double t1, t2;
      if (isw != 2) {  // a complex 1 x 1 block
        divide(-ra, -sa, w, w1, t1, t2);
      } else {  // a complex 2 x 2 block
        double x = betm * a(i, i + 1) - almr * b(i, i + 1), x1 = -almi * b(i, i + 1);
        double yy = betm * a(i + 1, i);
        double tr = yy * ra - w * r + w1 * s, ti = yy * sa - w * s - w1 * r;
        double dr = w * zz - w1 * z1 - x * yy, di = w * z1 + w1 * zz - x1 * yy;
        if (dr == 0 && di == 0) dr = epsb;
        divide(tr, ti, dr, di, t1, t2);
        b(i + 1, na) = t1;
        b(i + 1, en) = t2;
        isw = 1;
        if (std::fabs(yy) > std::fabs(w) + std::fabs(w1)) {
          t1 = (-r - zz * b(i + 1, na) + z1 * b(i + 1, en)) / yy;
          t2 = (-s - zz * b(i + 1, en) - z1 * b(i + 1, na)) / yy;
        } else {
          divide(-ra - x * b(i + 1, na) + x1 * b(i + 1, en), -sa - x * b(i + 1, en) - x1 * b(i + 1, na), w, w1,
                 t1, t2);
        }
      }
      b(i, na) = t1;
      b(i, en) = t2;
    }
    return true;
  });
  // Back to the original coordinates.
  for (int j = n; j >= 1; --j)
    for (int i = 1; i <= n; ++i) {
      double zz = 0;
      for (int k = 1; k <= j; ++k) zz += Z(i, k) * b(k, j);
      Z(i, j) = zz;
    }
  // Largest component of modulus 1; a complex pair by the modulus of re + i im.
  int isw = 1;  // 2 at the second column of a pair
  for (int j = 1; j <= n; ++j) {
    double d = 0;
    if (isw == 2) {
      for (int i = 1; i <= n; ++i) {
        double r = std::fabs(Z(i, j - 1)) + std::fabs(Z(i, j));
        if (r != 0) r *= std::sqrt((Z(i, j - 1) / r) * (Z(i, j - 1) / r) + (Z(i, j) / r) * (Z(i, j) / r));
        if (r > d) d = r;
      }
      for (int i = 1; i <= n; ++i) {
        Z(i, j - 1) /= d;
        Z(i, j) /= d;
      }
    } else if (alfi[j] == 0) {
      for (int i = 1; i <= n; ++i)
        if (std::fabs(Z(i, j)) > d) d = std::fabs(Z(i, j));
      for (int i = 1; i <= n; ++i) Z(i, j) /= d;
      continue;
    }
    isw = 3 - isw;
  }
  b(n, 1) = 0;
}
