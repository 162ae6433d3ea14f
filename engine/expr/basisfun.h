// Basis-function evaluators: values, first and second local derivatives of every
// basis id at one point given in local coordinates. Pure functions on the caller's storage.
#pragma once
#include <cstdio>

#include "baselib/containers/dvector.h"
#include "baselib/numerics/dmatrix.h"
#include "engine/expr/basisinfo.h"

namespace basisfun {

// N1..Nn into v (resized when its length differs); returns n.
int values(const lcoords& pt, dvector& v, int basis);
// dNj/dLr in row r, column j of m (reshaped to dim x n when its shape differs); returns n.
int gradients(const lcoords& pt, dmatrix& m, int basis);
// Second local derivatives; each vector is resized to the node count first.
void second_derivs1(const lcoords& pt, dvector& S11, int basis);
void second_derivs2(const lcoords& pt, dvector& S11, dvector& S12, dvector& S22, int basis);
void second_derivs3(const lcoords& pt, dvector& S11, dvector& S12, dvector& S13, dvector& S22, dvector& S23,
                    dvector& S33, int basis);

// Start-up: fills centroid_coords and refcoords (once; later calls do nothing).
void node_coords();
// out = t b + (1 - t) a in all four coordinates.
void lerp_coords(lcoords& out, const lcoords& a, const lcoords& b, double t);
// "(L1,L2[,L3[,L4]])" between the prefix and the trailer; n is the dimension.
void print_coords(const lcoords& pt, FILE* file, int n, const char* prefix, const char* trailer);
[[noreturn]] void illegal_basis(int basis);

}  // namespace basisfun
