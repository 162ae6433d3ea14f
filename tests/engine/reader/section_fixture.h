// Fixture of the section actions: scripts read with every bound action, their errors
// with line and column, and the entries, parameters and variables they leave.
#pragma once
#include <string>

#include "engine/expr/formulas.h"
#include "engine/expr/paramtable.h"
#include "reader_fixture.h"

struct script_error {
  std::string text;
  int line = 0;
  int column = 0;
};

class SectionTest : public ReaderTest {
 protected:
  // Reads a script that must be accepted.
  void read(const std::string& script) {
    rt_exception e = parse(script);
    ASSERT_EQ(e.kind, 0) << script << "\n" << (e.text() ? e.text() : "");
  }
  // The parse error a script stops with (text "" when it is accepted).
  script_error error_of(const std::string& script) {
    rt_exception e = parse(script);
    script_error out;
    if (e.kind == 0) return out;
    out.text = e.text() ? e.text() : "";
    if (e.location()) {
      out.line = e.location()->line;
      out.column = e.location()->column;
    }
    return out;
  }
  std::string message_of(const std::string& script) { return error_of(script).text; }

  // The entry of a name in the problem's global scope.
  idrec* entry(const char* name) {
    bstring n(name);
    return static_cast<idrec*>(rec->scopes.tables[1]->find(n, n.hash()));
  }
  paramrec* param(const char* name) {
    idrec* e = entry(name);
    return e ? rec->formulas->param_table.record(e->index) : nullptr;
  }
  std::string definition(const char* name) {
    paramrec* p = param(name);
    return p ? node_text(p->global) : "none";
  }
  variablerec& variable(int i) { return *rec->variables.items[i]; }

  // A tree as text: named leaves show their name, value leaves their number.
  static std::string node_text(const tree* t) {
    if (!t) return "null";
    if (t->op == realval) return tree_text(t);
    std::string s = treeops_name(t->op);
    if (t->arity == 0 || t->op == varble || t->op == eigvec) {
      if (t->name) return s + ":" + t->name->c_str();
      return t->ivalue ? s + "#" + std::to_string(t->ivalue) : s;
    }
    s += "(";
    const tree* c[3] = {t->child1, t->child2, t->child3};
    for (int i = 0; i < t->arity && i < 3; ++i) s += (i ? ", " : "") + node_text(c[i]);
    return s + ")";
  }
};
