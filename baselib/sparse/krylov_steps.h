// Vector steps of the Krylov methods fused into single passes: the scaled sums
// and inner products that one iteration takes one after the other over the
// same vectors. Each element is the very value dvector::zaxpy gives and each
// inner product the very value dvector::dot (or selfdot) gives over the same
// pool, so fusing changes no iterate; it only reads each vector once.
#pragma once
#include "baselib/containers/dvector.h"
#include "baselib/runtime/bthread.h"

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
