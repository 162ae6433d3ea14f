// Test fixture of ARRAY and MATRIX values: parameters given element by element and
// expressions over them, classified and placed in the script for their messages.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "baselib/runtime/textfile.h"
#include "engine/record/idrec.h"
#include "eval_fixture.h"
#include "support/tree_text.h"

// Builds parameters and expressions from text for tests of array and matrix evaluation. array()
// and matrix() take a new number from entry() and parse their elements into its record;
// expressions then refer to that number, as in arrayref@1. expression() parses a tree, places its
// nodes at the script position and gives them value classes before a test hands it to an
// evaluator. The text() overloads turn numeric results into strings that can be compared whole.
class ArrayFixture : public EvalFixture {
 protected:
  // Parameter 1, 2, ... in order of definition.
  int array(std::initializer_list<const char*> elements) {
    const int i = entry(ArrayName);
    for (const char* e : elements) record(i).elements.push(tt::parse(e));
    return i;
  }
  int matrix(std::initializer_list<std::initializer_list<const char*>> rows) {
    const int i = entry(MatrixName);
    treevector2& r = record(i).rows;
    for (const auto& row : rows) {
      // Rows are 1-based and start empty, so each may get its own length.
      r.resize(r.length() + 1, 0);
      for (const char* e : row) r[r.length()].push(tt::parse(e));
    }
    return i;
  }
  paramrec& record(int i) { return *rec->formulas->param_table.record(i); }

  // The expression with its value classes, every node placed in the script. The
  // classes are given here, so that evaluation meets pairs the classifier refuses too.
  tree* expression(const char* text) {
    tree* t = tt::parse(text);
    place_all(t);
    assign_classes(t);
    return t;
  }
  // Works bottom-up and stores the class in every node it visits. Matrix outranks Array, which
  // outranks Scalar, except that matrix times array and array over matrix give an Array. A
  // conditional takes the class of its first branch; its condition is child3.
  static int assign_classes(tree* t) {
    if (!t) return Scalar;
    int c = Scalar;
    if (t->op == arrayref) {
      c = Array;
    } else if (t->op == matrixref) {
      c = Matrix;
    } else if (t->opclass == unop) {
      c = assign_classes(t->child1);
    } else if (t->opclass == binop) {
      const int l = assign_classes(t->child1), r = assign_classes(t->child2);
      if (t->op == mulmulop && l == Matrix && r == Array) c = Array;
      else if (t->op == divdivop && l == Array) c = Array;
      else c = l == Matrix || r == Matrix ? Matrix : (l == Array || r == Array ? Array : Scalar);
      // A comparison of arrays is still a single truth value.
      if (t->op == ltnop) c = Scalar;
    } else if (t->op == ifthen) {
      assign_classes(t->child3);
      c = assign_classes(t->child1);
      assign_classes(t->child2);
    }
    t->valueclass = static_cast<uint8_t>(c);
    return c;
  }
  void place_all(tree* t) {
    if (!t) return;
    t->loc = where;
    trees::each_child(t, [&](tree* c) { place_all(c); });
  }
  static std::string text(const dvector& v) {
    std::string s;
    for (int i = 1; i <= v.length(); ++i) s += (i > 1 ? " " : "") + number(v[i]);
    return s;
  }
  static std::string text(const dmatrix& m) {
    std::string s;
    for (int i = 1; i <= m.rows; ++i)
      for (int j = 1; j <= m.cols; ++j) s += (i + j > 2 ? (j == 1 ? "; " : " ") : "") + number(m(i, j));
    return s;
  }
  static std::string number(double x) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", x);
    return b;
  }

  textfile script;
  textlocator where{&script, 3, 5};

 private:
  int entry(idkind kind) {
    idrec& e = entries.emplace_back(bstring(("A" + std::to_string(entries.size() + 1)).c_str()));
    e.kind = kind;
    const int i = rec->formulas->param_table.new_param(&e);
    e.index = static_cast<uint16_t>(i);
    record(i).element_list = 1;
    return i;
  }
  // A deque leaves its elements in place as it grows, so the addresses given to new_param stay
  // valid.
  std::deque<idrec> entries;
};
