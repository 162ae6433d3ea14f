// Test fixture of the script reader: a problem record over a private folder, scripts
// written there and parsed by the parse stage, the tokens the lexer makes of a text,
// and a stand-in for the definition action that keeps each defined value.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "baselib/runtime/exception.h"
#include "engine/reader/parse_pde.h"
#include "engine/reader/pde_symbols.h"
#include "engine/record/idrec.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"
#include "engine/solve/parse_stage.h"
#include "support/capture_log.h"
#include "support/raised.h"
#include "support/temp_folder.h"

struct lexed {
  int symbol;
  std::string text;
  double number;
  int integer;
  int ch;
  std::string entry;  // the name entry's name
};

// What the definition stand-in kept: the value's tree (owned here) and literal number.
struct defined {
  std::string name;
  tree* value;
  double number;
};

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { make_record(1); }
  void TearDown() override {
    for (defined& d : kept()) trees::destruct(d.value);
    kept().clear();
  }

  void make_record(int stage) {
    rec.reset();
    rec = std::make_unique<pderec>(nullptr, bstring("test"), bstring((dir.path() + "/").c_str()), stage, false);
    rec->parser = new parse_pde(rec.get());
    // These tests read fragments; a complete script's checks at END have tests of their own.
    rec->parser->bind("rdomain::end_key", &no_end_checks);
    rec->parser->bind("rdomain::end_key1", &no_end_checks);
  }
  static void no_end_checks(parse_pde&, parsevalue*, int) {}
  parse_pde& reader() { return *rec->parser; }

  // Parses the text as the script "test.pde"; the error it raised (kind 0: none).
  rt_exception parse(const std::string& text) {
    std::string path = dir.write("test.pde", text);
    return raised([&] { control::parse_file(rec.get(), path.c_str()); });
  }

  // The text's symbols up to <eof>, as the lexer returns them to the parser.
  std::vector<lexed> tokens(const std::string& text) {
    std::string path = dir.write("lex.pde", text);
    parse_pde& p = reader();
    EXPECT_TRUE(p.initialize(path.c_str()));
    p.grow_stack(4);
    std::vector<lexed> out;
    for (int guard = 0; guard < 1000; ++guard) {
      int s = p.readsymbol(1);
      const parsevalue& v = p.values[1];
      out.push_back({s, v.text.c_str(), v.number, v.integer, v.ch, v.entry ? v.entry->name.c_str() : ""});
      if (s == pdesym::eof) break;
    }
    return out;
  }
  std::vector<int> symbols(const std::string& text) {
    std::vector<int> s;
    for (const lexed& t : tokens(text)) s.push_back(t.symbol);
    return s;
  }

  // Definitions "name = value" keep their value instead of filing it.
  void keep_definitions() { reader().bind("rdexpr::define", &keep_definition); }
  static std::vector<defined>& kept() {
    static std::vector<defined> list;
    return list;
  }
  static void keep_definition(parse_pde&, parsevalue* v, int) {
    kept().push_back({v[0].entry ? v[0].entry->name.c_str() : "", v[2].tree, v[2].number});
    v[2].tree = nullptr;
  }

  TempFolder dir;
  CaptureLog log;
  std::unique_ptr<pderec> rec;
};

// A tree as text: "op(child, ...)", a realval by its value.
inline std::string tree_text(const tree* t) {
  if (!t) return "null";
  if (t->op == realval) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", t->rvalue);
    return buf;
  }
  std::string s = treeops_name(t->op);
  if (t->arity == 0) return s;
  s += "(";
  const tree* c[3] = {t->child1, t->child2, t->child3};
  for (int i = 0; i < t->arity && i < 3; ++i) s += (i ? ", " : "") + tree_text(c[i]);
  return s + ")";
}
