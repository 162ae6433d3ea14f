// Dense 1-based matrices of points: dpointmatrix, dpoint3matrix and dpoint4matrix (grids of control points).
#pragma once
#include <cstdio>

#include "baselib/containers/matrix_model.h"
#include "baselib/numerics/dpoint.h"

template <class Derived, class P>
class point_matrix : public matrix_model<Derived, P> {
  using model = matrix_model<Derived, P>;

 public:
  using model::model;

  // Each row's points (empty label, 12 digits, each ending its line), then a newline.
  void print(FILE* file, const char* title) const { model::print_each_row(file, title, 12); }
  // Blocks of perline columns under column numbers of width + 1, rows labelled "%6d|".
  void print_block(FILE* file, const char* title, int width, int perline) const {
    model::print_blocks(file, title, width, perline, width + 1);
  }
  static void put_element(FILE* file, const P& p, int) { p.print(file, "", "\n", 12); }
};

#define POINT_MATRIX_FAMILY(NAME, POINT)          \
  class NAME : public point_matrix<NAME, POINT> { \
   public:                                        \
    MATRIX_FAMILY_TEXTS(NAME);                    \
    using point_matrix::point_matrix;             \
  }

POINT_MATRIX_FAMILY(dpointmatrix, dpoint);
POINT_MATRIX_FAMILY(dpoint3matrix, dpoint3);
POINT_MATRIX_FAMILY(dpoint4matrix, dpoint4);
