// The solver's inner product, and the vector steps of the Krylov methods fused
// into single passes: the scaled sums and inner products that one iteration
// takes one after the other over the same vectors. Each element is the very
// value dvector::zaxpy gives and each inner product the very value ordered_dot
// gives, with or without a pool of any size, so fusing changes no iterate; it
// only reads each vector once.
#pragma once
#include "baselib/containers/dvector.h"
#include "baselib/runtime/bthread.h"

// a . b over a's length, summed in the fixed blocks of ordered_dot.h: the same
// bits on any pool, or none.
double ordered_dot(const dvector& a, const dvector& b, ServiceThreadVector* pool);
// x = a p + x and r = c q + r; r . r and x . x.
void step_solution_residual(dvector& x, double a, const dvector& p, dvector& r, double c, const dvector& q,
                            ServiceThreadVector* pool, double& r_r, double& x_x);
// x = a u + x, then x = c w + x; returns x . x.
double step_solution_twice(dvector& x, double a, const dvector& u, double c, const dvector& w,
                           ServiceThreadVector* pool);
// r = c t + r; u . r and r . r.
void step_residual(dvector& r, double c, const dvector& t, const dvector& u, ServiceThreadVector* pool, double& u_r,
                   double& r_r);
// p = c v + p, then p = b p + r.
void step_direction(dvector& p, double c, const dvector& v, double b, const dvector& r, ServiceThreadVector* pool);
