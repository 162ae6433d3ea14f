// The exponential of four doubles at a time in the processor's 256-bit lanes, giving the
// bits of the C library's exp where a check at the first call finds that it does.
#pragma once

namespace lanes {

// Whether wide_exp gives std::exp's bits here: the processor has 256-bit lanes and fused
// multiply-adds, and every argument of a sample spread over the whole range of doubles
// comes out the same (checked once, at the first call).
bool wide_exp_exact();

// x[i] = exp(x[i]) for i < n, n a multiple of four; only where wide_exp_exact() holds.
void wide_exp(double* x, int n);

}  // namespace lanes
