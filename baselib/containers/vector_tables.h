// Table operations of the floating vector families: interpolation, natural cubic
// splines and parabolas over a vector of values at ascending knots.
//
// The family mixes this layer in beside its vector layer, naming the type W in
// which interval quantities and linear and parabolic terms are formed and the
// type C of the cubic spline terms:
//
//   class svector : public real_vector<svector, float, double>,
//                   public vector_tables<svector, float, double> { ... };
//
// The setups compute in the element type. This vector holds the values y; xs
// holds the knots (its locate finds the interval).
#pragma once

template <class Derived, class W, class C>
class vector_tables {
 public:
  // Clamped to the end values outside the knots.
  double interp_linear(W x, const Derived& xs, int* hint = nullptr) const {
    const Derived& y = self();
    if (x < xs.buf[1]) return y.buf[1];
    if (x > xs.buf[y.len]) return y.buf[y.len];
    int k = xs.locate(x, hint);
    W t = (x - W(xs.buf[k])) / (W(xs.buf[k + 1]) - W(xs.buf[k]));
    return t * W(y.buf[k + 1]) + (1 - t) * W(y.buf[k]);
  }

  // The lines through the points of y, continued beyond the ends; this vector
  // takes no part.
  double interp_table(W x, const Derived& y, const Derived& xs, int* hint = nullptr) const {
    int k = xs.locate(x, hint);
    W h = W(xs.buf[k + 1]) - W(xs.buf[k]);
    return (W(xs.buf[k + 1]) - x) / h * W(y.buf[k]) + (x - W(xs.buf[k])) / h * W(y.buf[k + 1]);
  }

  // Second derivatives y2 of the natural cubic spline through the knots.
  void spline_setup(Derived& y2, const Derived& xs) const {
    using T = typename Derived::value_type;
    int n = xs.len;
    if (y2.len != n) y2.resize(n, -1);
    if (n < 1) return;  // no knots, nothing to set
    Derived u(n, 0);
    const T* x = xs.buf;
    const T* y = self().buf;
    T* d2 = y2.buf;
    d2[1] = u.buf[1] = 0;
    for (int i = 2; i <= n - 1; ++i) {
      T sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
      T p = sig * d2[i - 1] + 2;
      d2[i] = (sig - 1) / p;
      u.buf[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
      u.buf[i] = (6 * u.buf[i] / (x[i + 1] - x[i - 1]) - sig * u.buf[i - 1]) / p;
    }
    d2[n] = 0;
    for (int i = n - 1; i >= 2; --i) d2[i] = d2[i] * d2[i + 1] + u.buf[i];
    u.release();
  }

  // Clamped to the end values outside the knots.
  double spline_eval(W x, const Derived& y2, const Derived& xs, int* hint = nullptr) const {
    const Derived& y = self();
    if (x < xs.buf[1]) return y.buf[1];
    if (x > xs.buf[y.len]) return y.buf[y.len];
    int k = xs.locate(x, hint);
    W h = W(xs.buf[k + 1]) - W(xs.buf[k]);
    W a = (W(xs.buf[k + 1]) - x) / h;
    W b = (x - W(xs.buf[k])) / h;
    W linear = a * W(y.buf[k]) + b * W(y.buf[k + 1]);
    C ca = a, cb = b, ch = h;
    C cubic = ((ca * ca * ca - ca) * C(y2.buf[k]) + (cb * cb * cb - cb) * C(y2.buf[k + 1])) * (ch * ch) / 6;
    return double(C(linear) + cubic);
  }

  // The spline's derivative; not clamped.
  double spline_slope(W x, const Derived& y2, const Derived& xs, int* hint = nullptr) const {
    const Derived& y = self();
    int k = xs.locate(x, hint);
    W h = W(xs.buf[k + 1]) - W(xs.buf[k]);
    W a = (W(xs.buf[k + 1]) - x) / h;
    W b = (x - W(xs.buf[k])) / h;
    W secant = (W(y.buf[k + 1]) - W(y.buf[k])) / h;
    C ca = a, cb = b;
    C cubic = C(h) / 6 * ((3 * ca * ca - 1) * C(y2.buf[k]) - (3 * cb * cb - 1) * C(y2.buf[k + 1]));
    return double(C(secant) - cubic);
  }

  // Coefficients of the parabola through the neighbours of each interior knot i,
  // written y[i] + b[i](x - xs[i]) + a[i](x - xs[i])^2; zero at both ends.
  void parabola_setup(Derived& a, Derived& b, const Derived& xs) const {
    using T = typename Derived::value_type;
    int n = xs.len;
    if (a.len != n) a.resize(n, -1);
    if (b.len != n) b.resize(n, -1);
    if (n < 1) return;
    const T* x = xs.buf;
    const T* y = self().buf;
    a.buf[1] = b.buf[1] = a.buf[n] = b.buf[n] = 0;
    for (int i = 2; i <= n - 1; ++i) {
      T h1 = x[i] - x[i - 1];
      T h2 = x[i + 1] - x[i];
      T d1 = y[i] - y[i - 1];
      T d2 = y[i + 1] - y[i];
      a.buf[i] = (d2 * h1 - h2 * d1) / ((x[i + 1] - x[i - 1]) * h1 * h2);
      b.buf[i] = h1 * a.buf[i] + d1 / h1;
    }
  }

  // Blend of the parabolas of the interval's two knots; the end intervals take
  // the parabola of their interior knot. Clamped outside the knots.
  double parabola_eval(W x, const Derived& a, const Derived& b, const Derived& xs, int* hint = nullptr) const {
    const Derived& y = self();
    if (x < xs.buf[1]) return y.buf[1];
    if (x > xs.buf[y.len]) return y.buf[y.len];
    // Two knots carry no parabola (both ends have none): the line through them.
    if (y.len == 2) return interp_linear(x, xs, hint);
    int k = xs.locate(x, hint);
    auto p = [&](int j) {
      W d = x - W(xs.buf[j]);
      return W(y.buf[j]) + W(b.buf[j]) * d + W(a.buf[j]) * d * d;
    };
    if (k == 1) return p(2);
    if (k + 1 == y.len) return p(k);
    W t1 = x - W(xs.buf[k]);
    W t2 = x - W(xs.buf[k + 1]);
    return (p(k + 1) * t1 - p(k) * t2) / (t1 - t2);
  }

 private:
  const Derived& self() const { return static_cast<const Derived&>(*this); }
};
