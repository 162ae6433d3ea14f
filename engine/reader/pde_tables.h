// The descriptor grammar's tables and handler names, generated from pde.grammar.
#pragma once
#include "baselib/runtime/lrtables.h"

const lrtables& pde_grammar_tables();
// Handler names by action number, null where the grammar names none.
const char* const* pde_grammar_handlers();
