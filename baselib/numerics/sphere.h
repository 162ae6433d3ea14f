// Sphere geometry of tetrahedra: the solid angle at a corner.
#pragma once
#include "baselib/numerics/dpoint.h"

// Solid angle of the tetrahedron p0 p1 p2 p3 at p0 as a fraction of the full
// sphere; 0 when two edge directions are within 1e-6 of parallel.
double vertex_solid_angle(const dpoint3& p0, const dpoint3& p1, const dpoint3& p2, const dpoint3& p3);
