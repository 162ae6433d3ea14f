// The members of the double linear data table, made once from the table model.
#include "baselib/numerics/dlintab.h"

#include "baselib/numerics/lintab_edit.h"
#include "baselib/numerics/lintab_lookup.h"

template class lintab_model<dlintab_types>;
