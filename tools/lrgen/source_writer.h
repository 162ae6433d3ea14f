// Writes engine tables as a C++ source that defines "<name>_grammar_tables()".
#pragma once
#include <string>

#include "tools/lrgen/engine_tables.h"
#include "tools/lrgen/grammar.h"

namespace lrgen {

std::string write_source(const grammar& g, const engine_tables& t);

}  // namespace lrgen
