// Program-wide numeric constants shared by the numerics, the containers and the engine.
#pragma once

namespace numconst {

// Stand-ins for zero and infinity: a reciprocal of 0 and an empty bounding box use huge.
inline constexpr double tiny = 1e-300;
inline constexpr double huge = 1e300;
// Single-precision floor and ceiling (guards of continued fractions, float overflow).
inline constexpr double float_min = 1e-37;
inline constexpr double float_max = 1e37;
inline constexpr double euler = 0.5772156649;
inline constexpr double two_pi = 6.283185307179586;
inline constexpr double third = 1.0 / 3.0;
// Convergence tolerance of every series and continued fraction of the special functions.
inline constexpr double series_eps = 1e-9;

}  // namespace numconst
