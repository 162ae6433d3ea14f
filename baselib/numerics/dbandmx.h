// Band matrices: dbandmx stores the diagonals of a square band row by row; dbandmxp adds band LU with partial pivoting.
#pragma once
#include <cstdint>

#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/numerics/dmatrix.h"

// The storage is n rows of width = lower + upper + 1 positions: position k of
// row i holds column i - lower - 1 + k, so the diagonal sits at lower + 1.
// Positions whose column falls outside 1..n hold 0.
class dbandmx : public dmatrix {
 public:
  uint16_t lower = 0;
  uint16_t upper = 0;
  uint16_t width = 0;

  // A negative upper means the same as lower; the storage is cleared.
  dbandmx(int rows, int lower, int upper);
  ~dbandmx() { release(); }

  void init(int rows, int lower, int upper);
  void release();
  // Sets the widths; the storage is resized (values kept where they fit) when
  // its shape differs. The caller then fills the band.
  void resize(int rows, int lower, int upper);
  // Element (i, col), col within the band of row i.
  double& at(int i, int col) { return (*this)(i, col - i + lower + 1); }
  double at(int i, int col) const { return (*this)(i, col - i + lower + 1); }

  void identity();
  // Only for lower = upper.
  void transpose();
  dvector& mv(dvector& y, const dvector& x) const;
  // Crout factorisation without pivoting: L keeps the diagonal, U has a unit one.
  void crout();
  dvector& crout_solve(dvector& x, const dvector& b) const;

 private:
  void set_widths(int lower, int upper);
};

class dbandmxp : public dbandmx {
 public:
  dmatrix multipliers;  // n x lower: (k, m) eliminated row k+m with pivot row k
  lvector pivots;       // pivots(k): the row exchanged with row k at step k

  dbandmxp() : dbandmx(0, 0, -1) {}
  ~dbandmxp() { release(); }

  // Band LU in place (U left-justified); the parity of the row exchanges, 1 for n = 0,
  // and 0 for a singular matrix (a pivot of 0 or below n eps times the largest entry).
  double decompose();
  // x = b with the exchanges and the elimination applied; x may be b.
  dvector& forward(dvector& x, const dvector& b) const;
  // Back substitution with U; x may be y.
  dvector& backward(dvector& x, const dvector& y) const;
  dvector& solve(dvector& x, const dvector& b) const;
  void release();
};
