// Writes engine tables as a C++ source that defines "<name>_grammar_tables()" and,
// when the grammar names handlers, "<name>_grammar_handlers()": the names by action
// number (highest action + 1 entries, null where none is given).
#pragma once
#include <string>

#include "tools/lrgen/engine_tables.h"
#include "tools/lrgen/grammar.h"

namespace lrgen {

std::string write_source(const grammar& g, const engine_tables& t);

}  // namespace lrgen
