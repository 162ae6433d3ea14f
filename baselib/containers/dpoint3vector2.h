// dpoint3vector2, dpoint4vector2: vectors of lists of 3-D and 4-D points (the
// control nets of point-valued and weighted spline surfaces).
#pragma once
#include "baselib/containers/dpointvector2.h"

NESTED_FAMILY_ON(point_vector_nest, dpoint3vector2, dpoint3vector);
NESTED_FAMILY_ON(point_vector_nest, dpoint4vector2, dpoint4vector);
