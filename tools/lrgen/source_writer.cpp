// C++ text of the tables: constant arrays and one accessor returning an lrtables record.
#include "tools/lrgen/source_writer.h"

#include <cstdio>
#include <sstream>

namespace lrgen {

namespace {

std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      q += '\\';
      q += static_cast<char>(c);
    } else if (c < 32 || c >= 127) {
      char oct[8];
      std::snprintf(oct, sizeof oct, "\\%03o", c);
      q += oct;
    } else {
      q += static_cast<char>(c);
    }
  }
  return q + "\"";
}

template <class T>
void array(std::ostringstream& out, const char* type, const char* name, const std::vector<T>& v, int per_line) {
  out << "const " << type << " " << name << "[] = {";
  for (size_t i = 0; i < v.size(); ++i) {
    out << (i % per_line == 0 ? "\n    " : " ") << v[i] << (i + 1 < v.size() ? "," : "");
  }
  out << "};\n";
}

}  // namespace

std::string write_source(const grammar& g, const engine_tables& t) {
  std::ostringstream out;
  out << "// Parser tables of the grammar \"" << g.name << "\", written by lrgen; do not edit.\n"
      << "#include \"baselib/runtime/lrtables.h\"\n\nnamespace {\n\n";
  out << "const char symbol_names[" << g.symbols.size() << "][lrtables::kNameSize] = {";
  for (size_t s = 0; s < g.symbols.size(); ++s)
    out << "\n    " << quoted(g.symbols[s]) << (s + 1 < g.symbols.size() ? "," : "");
  out << "};\n";
  array(out, "uint16_t", "production_rows", t.production_rows, 12);
  array(out, "uint16_t", "state_rows", t.state_rows, 10);
  array(out, "uint16_t", "entry_symbols", t.entry_symbols, 16);
  array(out, "uint16_t", "entry_targets", t.entry_targets, 16);
  if (!t.sets.empty()) {
    std::vector<std::string> words;
    for (uint32_t w : t.sets) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08xu", w);
      words.push_back(hex);
    }
    array(out, "uint32_t", "lookahead_sets", words, 8);
  }
  out << "\n}  // namespace\n\n"
      << "const lrtables& " << g.name << "_grammar_tables() {\n"
      << "  static const lrtables tables = {" << quoted(g.name) << ",\n"
      << "                                  " << t.state_count() << ", " << g.productions.size() << ", "
      << t.lr0_states << ", " << (g.last_symbol() - g.last_terminal) << ", " << t.entry_symbols.size() << ", "
      << t.set_count() << ", " << t.resolved << ", " << t.actions << ", " << g.last_terminal << ", "
      << g.last_symbol() << ",\n"
      << "                                  symbol_names, production_rows, state_rows, entry_symbols, entry_targets,\n"
      << "                                  " << (t.sets.empty() ? "nullptr" : "lookahead_sets") << "};\n"
      << "  return tables;\n}\n";
  std::vector<std::string> handlers = g.handler_names();
  if (!handlers.empty()) {
    // Indexed by action number up to the highest action; null where no name is given.
    handlers.resize(t.actions + 1);
    out << "\n// Handler names by action number, null where none is given.\n"
        << "const char* const* " << g.name << "_grammar_handlers() {\n"
        << "  static const char* const names[" << handlers.size() << "] = {";
    for (size_t a = 0; a < handlers.size(); ++a)
      out << (a % 4 == 0 ? "\n      " : " ") << (handlers[a].empty() ? std::string("nullptr") : quoted(handlers[a]))
          << (a + 1 < handlers.size() ? "," : "");
    out << "};\n  return names;\n}\n";
  }
  return out.str();
}

}  // namespace lrgen
