// Parameter domains of spline curves and surfaces: knots, basis functions and their
// derivatives, evaluation against control data, and the per-thread NURBS work area.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"

class dmatrix;
struct threadrec;

// A double vector whose element i lies at storage index i + base.
class dKnotVector : public dvector {
 public:
  uint8_t base = 0;

  double& at(int i) { return buf[i + base]; }
  double at(int i) const { return buf[i + base]; }
};

// The parameter domain of one direction: knots t[1 - p] .. t[n + 1] and the
// reciprocal knot differences of the basis recursion. Empty when constructed;
// the knot vectors are released with the domain.
//
// Control point k (1..n) carries the basis function N_k of degree p on the knots
// t[k - p] .. t[k + 1]. On span i (t[i] <= x < t[i+1]) the functions N_i .. N_{i+p}
// are the non-zero ones; the basis routines return them as entries 0 .. p and the
// evaluations weigh control point i + k with entry k.
struct dNurbDomain {
  uint8_t wrap = 0;    // end knots extended periodically
  uint8_t degree = 0;  // p
  int32_t ncoef = 0;   // n, control points
  int32_t nspan = 0;   // n - p, knot spans
  int32_t hint = 0;    // knot index of the last look-up
  dKnotVector knots;
  dKnotVector recip1;  // 1 / (t[i+1] - t[i])
  dKnotVector recip2;  // 1 / (t[i+1] - t[i-1]), degree 2 and 3
  dKnotVector recip3;  // 1 / (t[i+2] - t[i-1]), degree 3

  // ---- set-up: each build form runs resize, sets the domain knots, end_knots
  // and coefficients ----
  void resize(int n, int p);
  void coefficients();
  void end_knots(uint8_t periodic);
  void build_param(int n, int p, uint8_t periodic);            // t[i] = i
  void build_param(int n, int p, double h, uint8_t periodic);  // t[i] = (i - 1) h
  void build_param(const dvector& v, int p, uint8_t periodic);
  void build_param(const dpointvector& P, int p, uint8_t periodic);  // chord length
  void build_param(const dpoint3vector& P, int p, uint8_t periodic);
  // Domain knots at the data parameters s[1..m]: n = m + p - 1 control points.
  void build_fit_param(const dvector& s, int p, uint8_t periodic);

  // ---- look-up and basis; out holds p + 1 entries ----
  int lookup(double x);
  void get_basis(double* out, double x, int span) const;
  int get_basis(double* out, double x);
  void get_dbasis(double* out, double x, int span) const;
  int get_dbasis(double* out, double x);
  void get_ddbasis(double* out, double x, int span) const;
  int get_ddbasis(double* out, double x);
  // Order 0, 1 or 2: values, first or second derivatives; returns the span.
  int select_basis(double* out, double x, int order);
  // table[k][d]: the d-th derivative (d = 0..m, m <= 3) of entry k; 0 for d > p.
  void all_dervs(double (*table)[4], double x, int span, int m) const;
  // One basis function by its central knot j: N_j for degree 1, N_{j+1} above.
  double one_basis(double x, int j) const;
  double one_dbasis(double x, int j) const;
  double one_ddbasis(double x, int j) const;
  double one_basis(double x);
  double one_dbasis(double x);
  double one_ddbasis(double x);
  void print_basis(FILE* file, const double* values, const char* title) const;
  void print_dervs(FILE* file, const double (*table)[4], int m, const char* title) const;

  // ---- evaluation against control data at x, of derivative order 0, 1 or 2 ----
  double interp(double x, const dvector& c, int order = 0);
  dpoint interp(double x, const dpointvector& c, int order = 0);
  dpoint3 interp(double x, const dpoint3vector& c, int order = 0);
  // out[c] for every column c of M (row = control point).
  dvector& interp(dvector& out, double x, const dmatrix& M, int order = 0);
  double interp1(double x, const dmatrix& M, int col, int order = 0);
  // Weighted sums: the coordinates times the weight, and the weight sum last.
  dpoint3 winterp(double x, const dpoint3vector& c, int order = 0);
  dpoint4 winterp(double x, const dpoint4vector& c, int order = 0);
  dvector& winterp(dvector& out, double x, const dmatrix& M, int order = 0);
  // (sum of B w v, sum of B w) over points (v, w).
  dpoint rinterp(double x, const dpointvector& c);
  // Rational value (or derivative of the order) of points (v, w).
  double rinterp(double x, const dpointvector& c, int order);
  // The columns but the last (the weight) as rational components.
  dvector& rinterp(dvector& out, double x, const dmatrix& M, int order);
  void rinterp(double out[3], double x, const dpoint4vector& c, int order);
  void rinterp(double out[2], double x, const dpoint3vector& c, int order);

  double t(int i) const { return knots.at(i); }

 private:
  // Basis entries of one order on a span (order 3 only for degree 3).
  void span_basis(double* out, double x, int span, int order) const;
  // The chosen order of the function whose support starts at knot a0, on piece m.
  double single_basis(int a0, int m, double x, int order) const;
  // The piece of x in the support of the function with central knot j, evaluated.
  double single_piece(double x, int j, int order) const;
  // The basis routines and single functions of each order under their trace names.
  void traced_basis(double* out, double x, int span, int order) const;
  int traced_basis(double* out, double x, int order);
  double one_of_order(double x, int j, int order) const;
  double one_of_order(double x, int order);
};

// The two domains of a surface: u (first parameter), then v.
struct dNurbDomain2 {
  dNurbDomain u;
  dNurbDomain v;
};

// Scratch vectors of the rational evaluation of matrix curves; one per thread
// at most, kept in the thread's record.
struct dnurbworkspace {
  dvector w1, w2, w3, w4;
};

// The work area held in the record, made on first use.
dnurbworkspace* get_nurb_workspace(threadrec* record);
// Deletes the calling thread's work area and empties its slot.
void release_nurb_workspace();
