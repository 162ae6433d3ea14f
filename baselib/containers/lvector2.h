// lvector2, lvector3, lvector4: the nested forms of lvector.
#pragma once
#include "baselib/containers/lvector.h"
#include "baselib/containers/nested_vector.h"

NESTED_VECTOR_FAMILY(lvector2, lvector);
NESTED_VECTOR_FAMILY(lvector3, lvector2);
NESTED_VECTOR_FAMILY(lvector4, lvector3);
