// The members of the float linear data table, made once from the table model.
#include "baselib/containers/slintab.h"

#include "baselib/numerics/lintab_edit.h"
#include "baselib/numerics/lintab_lookup.h"

template class lintab_model<slintab_types>;
