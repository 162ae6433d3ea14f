// dvector2, dvector3, dvector4: the nested forms of dvector.
#pragma once
#include "baselib/containers/dvector.h"
#include "baselib/containers/nested_vector.h"

NESTED_VECTOR_FAMILY(dvector2, dvector);
NESTED_VECTOR_FAMILY(dvector3, dvector2);
NESTED_VECTOR_FAMILY(dvector4, dvector3);
