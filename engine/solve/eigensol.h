// The eigenvalue solver: subspace iteration for the MODES eigenvalues of smallest
// magnitude of K u = lambda M u, with the mesh refined around it as in steady runs.
#pragma once
#include "baselib/runtime/textlocator.h"

class dmatrix;
class dvector;
class pderec;

namespace eigensol {

// Passes of one grid's subspace iteration after the first.
constexpr int kPassLimit = 20;

// Solves the problem's pencil on its grids; returns the final-plot state.
int do_eigen(pderec* p);
// A zero eigenfunction must give a zero source and zero boundary values: a term free of
// the variables, a non-zero flux or a non-zero VALUE makes the pencil affine, and the
// passes then wander until the solver fails. Raised as a script error at its place.
void refuse_inhomogeneous(pderec* p);
// One inverse-iteration step K x = M u on every subspace vector.
void e_solve(pderec* p);
// K~(j, i) = u_j . K u_i and M~(j, i) = u_j . M u_i over the subspace.
void subspace(pderec* p, dmatrix& K, dmatrix& M);
// The reduced problem K~ q = lambda M~ q: eigenvalues in increasing magnitude with the
// eigenvectors in Q's columns. A direction without mass has an infinite eigenvalue,
// ordered after every finite one; one among the first `modes` is a script error
// that names how many are finite.
void reduced_eigen(dvector& lambda, dmatrix& Q, const dmatrix& K, const dmatrix& M, int s, bool eispack, int modes,
                   const textlocator& modes_at = textlocator{});
// The subspace becomes its combinations by Q's columns, each scaled to RMS 1.
void eig_expand(pderec* p, const dmatrix& Q);
// The relative RMS change of the first `modes` eigenvalues; a new value of 0 is
// measured against the largest magnitude among the new ones.
double change_error(const dvector& before, const dvector& after, int modes);

}  // namespace eigensol
