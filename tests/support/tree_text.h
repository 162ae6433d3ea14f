// Test helpers: trees written as short prefix texts and printed back the same way.
//
//   3  0  -1.5         constants (0 is the zero leaf)
//   x y z t            coordinates
//   u1 u2              variable leaves with their index; u1'12 with selectors X, Y
//   p3                 parameter leaf 3
//   (addop a b)        any operator by its listed name; (intpower@3 x) sets the
//                      integer value, (deriv'1 u1) the derivative selectors
#pragma once
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/record/tree.h"
#include "engine/record/treeops.h"

namespace tt {

// Scans the operator table up to, not including, lastop for an exact match on enum_name; -1 means
// no such name, which read() turns into an abort.
inline int op_named(const std::string& name) {
  for (int i = 0; i < lastop; ++i)
    if (name == treeop_table[i].enum_name) return i;
  return -1;
}

// Recursive descent over one text: read() builds a node and calls itself for the children, with p_
// as the shared cursor.
class reader {
 public:
  explicit reader(const char* text) : p_(text) {}

  // Returns one new tree, which the caller owns, and leaves p_ just past it, so the child loop can
  // go on from there.
  tree* read() {
    skip();
    if (*p_ == '(') {
      ++p_;
      std::string word = token();
      int value = 0;
      std::string sel;
      split(word, value, sel);
      const int op = op_named(word);
      if (op < 0) std::abort();
      tree* t = new tree(static_cast<treeops>(op), static_cast<short>(value));
      set_selectors(t, sel);
      int i = 0;
      // Skipping before each test lets blanks stand ahead of the closing parenthesis; otherwise
      // they would start another child.
      for (skip(); *p_ != ')'; skip()) {
        tree* c = read();
        if (i == 0) t->child1 = c;
        else if (i == 1) t->child2 = c;
        else t->child3 = c;
        ++i;
      }
      ++p_;
      // Vectors and tensors hold as many components as written.
      if (t->op == vector || t->op == tensor) t->arity = static_cast<uint8_t>(i);
      return t;
    }
    std::string word = token();
    const char c = word[0];
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
      const double v = std::strtod(word.c_str(), nullptr);
      tree* t = new tree(v);
      // The comparison also holds for 0.0 and -0, so each becomes the zero leaf and prints back as
      // "0".
      if (v == 0) t->op = realzero;
      return t;
    }
    // The position in "xyzt" plus one is the coordinate selector: x gives 1, t gives 4.
    if (word == "x" || word == "y" || word == "z" || word == "t") return new tree(int(std::string("xyzt").find(c)) + 1);
    int value = 0;
    std::string sel;
    std::string base = word;
    const size_t q = base.find('\'');
    if (q != std::string::npos) {
      sel = base.substr(q + 1);
      base = base.substr(0, q);
    }
    // Past the leading letter stands the index: u1'12 leaves base "u1", hence 1, and sel "12".
    value = std::atoi(base.c_str() + 1);
    tree* t = new tree(c == 'u' ? varble : param, static_cast<short>(value));
    set_selectors(t, sel);
    return t;
  }

 private:
  void skip() {
    while (std::isspace(static_cast<unsigned char>(*p_))) ++p_;
  }
  std::string token() {
    skip();
    const char* s = p_;
    while (*p_ && !std::isspace(static_cast<unsigned char>(*p_)) && *p_ != '(' && *p_ != ')') ++p_;
    return std::string(s, p_);
  }
  // Cuts the selectors off first, then the value, so a word with both is written name@3'12: sel
  // "12", value 3, word "name". A missing part leaves its output as it came in.
  static void split(std::string& word, int& value, std::string& sel) {
    const size_t q = word.find('\'');
    if (q != std::string::npos) {
      sel = word.substr(q + 1);
      word = word.substr(0, q);
    }
    const size_t a = word.find('@');
    if (a != std::string::npos) {
      value = std::atoi(word.c_str() + a + 1);
      word = word.substr(0, a);
    }
  }
  // One digit per selector in order: "12" sets dsel1 to 1 and dsel2 to 2, and the rest stay
  // untouched.
  static void set_selectors(tree* t, const std::string& sel) {
    uint8_t* s[3] = {&t->dsel1, &t->dsel2, &t->dsel3};
    for (size_t i = 0; i < sel.size() && i < 3; ++i) *s[i] = static_cast<uint8_t>(sel[i] - '0');
  }
  // Points into the caller's text, which must outlive the reader.
  const char* p_;
};

// Reads the first tree only; text after it is ignored.
inline tree* parse(const char* text) { return reader(text).read(); }

// Zero selectors are left out, and with none set there is no quote mark either.
inline std::string selectors(const tree* t) {
  std::string s;
  for (uint8_t d : {t->dsel1, t->dsel2, t->dsel3})
    if (d) s += char('0' + d);
  return s.empty() ? s : "'" + s;
}

// Writes the notation read() takes, children by recursion; a null child shows as "null".
inline std::string text(const tree* t) {
  if (!t) return "null";
  char buf[64];
  switch (t->op) {
    case realzero: return "0";
    // 17 significant digits bring a double back exactly, so 0.1 prints as 0.10000000000000001.
    case realval: std::snprintf(buf, sizeof buf, "%.17g", t->rvalue); return buf;
    case xcoord: return "x";
    case ycoord: return "y";
    case zcoord: return "z";
    case tcoord: return "t";
    case varble: return "u" + std::to_string(t->ivalue) + selectors(t);
    case param: return "p" + std::to_string(t->ivalue);
    default: break;
  }
  std::string s = std::string("(") + treeop_table[t->op].enum_name;
  // Zero is what read() assumes when no @ is written, so it is omitted.
  if (t->ivalue) s += "@" + std::to_string(t->ivalue);
  s += selectors(t);
  tree* const c[3] = {t->child1, t->child2, t->child3};
  for (int i = 0; i < t->arity && i < 3; ++i) s += " " + text(c[i]);
  return s + ")";
}

}  // namespace tt
