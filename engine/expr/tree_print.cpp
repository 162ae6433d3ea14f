// The sideways tree listing written to logs, node labels and one-line debug forms.
#include "engine/expr/tree_print.h"

#include <cstring>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/thrower.h"
#include "engine/expr/mrvntls.h"

namespace trees {

namespace {

// Writes expression trees as text, either as a sideways listing with the root at the left or as
// one-line debug forms. print_tree starts print_node, which writes a bar and the node's label,
// then recurses into the children one column further right. write_label picks the kind of label by
// operator and leaves decorations to label_node and deriv_suffix, which take coordinate and
// variable names from the problem bound to the current thread. install_services hands the listing
// and a node locator to Thrower, and a static initializer calls it at program start.
const char* const kDefaultCoords[] = {"X", "Y", "Z", "T"};

// Operators shown by a symbol right-aligned in width-1 columns.
const char* symbol_of(int op) {
  switch (op) {
    case realzero: return "ZERO ";
    case negateop: return "Neg ";
    case square: return "SQR ";
    case lognot: return "Not ";
    case passive: return "Passive ";
    case addop: return "+ ";
    case subop: return "- ";
    case mulop: return "* ";
    case divop: return "/ ";
    case powerop: return "**";
    case ltnop: return "< ";
    case leqop: return "<=";
    case equop: return "= ";
    case neqop: return "<>";
    case geqop: return ">=";
    case gtrop: return "> ";
    case logor: return "OR ";
    case logand: return "AND ";
    case complex0: return "CPX(0,0) ";
    case nullvector: return "NULL VEC ";
    case vdot: return "<.> ";
    case vcross: return "<x> ";
    case vlength: return "LENGTH ";
    case vlength2: return "VSQR ";
    case unormop: return "UNORMAL  ";
    default: return nullptr;
  }
}

// Operators labelled by a fixed text numbered with their value.
const char* numbered_text(int op) {
  switch (op) {
    case jump1: return "DELTA";
    case febasis: return "BETA";
    case tableval: return "TABLE";
    case stageval: return "STAGE";
    case valop: return "VAL";
    case sumvar: return "SUMix";
    case intpower: return "POW";
    case upfactor: return "UPWIND";
    case integral: return "<V>";
    case bintegral: return "<S>";
    case complexval: return "COMPLEX";
    case sumop: return "SUM";
    case subdef: return "DEF";
    default: return nullptr;
  }
}

// Operators labelled by their enumeration name numbered with their value.
bool numbered_by_enum_name(int op) {
  // The ranges follow the numeric order of the operator enumeration, so an operator inserted or
  // moved inside one of them changes its label without any edit to this test.
  return op == fitfun || (op >= SAVE && op <= bdryint) || op == timeint || op == error ||
         (op >= besjop && op <= beskop) || (op >= expint && op <= bzposop) || op == gammai || op == matrixix ||
         op == function || op == argchain;
}

bool named_leaf(int op) {
  return (op >= xcoord && op <= jump) || op == varrayref || op == arrayref || op == matrixref || op == eigvec ||
         op == param || op == stageparam;
}

// The bound problem's coordinate and variable names, when the thread has one.
const bstringvector* bound_names(bool variables) {
  // Links in this chain may be absent, and the list returned may itself be null, so callers test
  // the result before they look up a name.
  threadrec* r = thread_record();
  if (!r || !r->engine || !r->engine->problem) return nullptr;
  return variables ? r->engine->var_names : r->engine->coord_names;
}

void right(FILE* f, int w, const char* text) { std::fprintf(f, "%*s", w, text); }

void named_label(const tree* n, int w, FILE* f) {
  bstring text;
  if (n->op == eigvec) text.assign("%");
  text.append(n->name ? n->name->c_str() : "(null)");
  // A nonzero child1_word is shown as a plain number: a varble named U with child1_word 2 is
  // labelled U#2.
  if ((n->op == varble || n->op == vardot || n->op == varrayref) && n->child1_word != 0) {
    text.append("#");
    text.append(bstring().from_int(static_cast<int>(n->child1_word)));
  }
  label_node(n, w, 0, text.c_str(), f);
}

// Writes the node's label; false when its children are not shown.
bool write_label(const tree* n, int w, FILE* f) {
  int op = n->op;
  if (op == undef) {
    right(f, w - 1, "UNDEFINED");
    return false;
  }
  // A reference prints REF with its number and stops, so the subtree it shares is not listed again
  // at each reference.
  if (op == subref) {
    label_node(n, w, n->ivalue, "REF", f);
    return false;
  }
  if (op == realval) {
    fprint_real(f, n->rvalue, w - 3, w - 1);
    return true;
  }
  if (const char* s = symbol_of(op)) {
    right(f, w - 1, s);
    return true;
  }
  if (named_leaf(op)) {
    named_label(n, w, f);
    return true;
  }
  if (const char* s = numbered_text(op)) {
    label_node(n, w, n->ivalue, s, f);
    return true;
  }
  if (numbered_by_enum_name(op)) {
    label_node(n, w, n->ivalue, treeops_name(op), f);
    return true;
  }
  bstring text;
  switch (op) {
    case fargop:
      // ivalue packs two numbers, the low 4 bits and the rest: 35 gives 35 >> 4 = 2 and 35 & 15 =
      // 3, printed as Arg#2,3.
      if ((n->ivalue >> 4) == 2047) right(f, w - 1, format_text("TabArg,%d", n->ivalue & 15).c_str());
      else right(f, w - 1, format_text("Arg#%d,%d", n->ivalue >> 4, n->ivalue & 15).c_str());
      return true;
    case treestring:
      right(f, w - 1, format_text("'%s'", n->text ? n->text->c_str() : "").c_str());
      return true;
    case xferval:
      label_node(n, w, n->ivalue, "XFER", f);
      std::fprintf(f, ",%d", static_cast<int>(n->child1_word));
      return true;
    case minspot:
    case maxspot:
      text.assign(op == minspot ? "GMIN_" : "GMAX_");
      deriv_suffix(n, text);
      right(f, w - 1, text.c_str());
      std::fprintf(f, "#%d", n->ivalue);
      return true;
    case jelem:
    case deriv:
      text.assign(op == jelem ? "JELEM_" : "D");
      deriv_suffix(n, text);
      right(f, w - 1, text.c_str());
      return true;
    case timerrop:
      label_node(n, w, 0, "timerrop", f);
      return true;
    case deltat:
      if (n->ivalue != 0) {
        right(f, w - 1, "deltat");
        std::fprintf(f, "#%d", n->ivalue);
        return true;
      }
      break;
    default:
      break;
  }
  right(f, w - 2, treeops_name(op));
  std::fputc(' ', f);
  return true;
}

}  // namespace

void deriv_suffix(const tree* n, bstring& out) {
  const bstringvector* coords = bound_names(false);
  // Selectors count from 1, and 0 means unused. With no names bound, selectors 1 and 2 append XY,
  // and one above 4 appends its number. An empty bound name falls back to the default letter.
  for (int sel : {n->dsel1, n->dsel2, n->dsel3}) {
    if (sel == 0) continue;
    if (coords && sel <= coords->length() && !(*coords)[sel].empty()) out.append((*coords)[sel]);
    else if (sel <= 4) out.append(kDefaultCoords[sel - 1]);
    else out.append(bstring().from_int(sel));
  }
  if (n->dvar != 0) {
    const bstringvector* vars = bound_names(true);
    if (vars && n->dvar <= vars->length()) out.append((*vars)[n->dvar]);
    else out.append(format_text("Var%d", n->dvar).c_str());
  }
}

void label_node(const tree* n, int w, int number, const char* text, FILE* f) {
  bstring label(text);
  if (n->op == vardot) label.append("DOT");
  else if (n->op == jump) label.append(".JUMP");
  else if (n->op == timerrop) label.append(".TERR");
  if (n->derivative_word() != 0) {
    label.append(".");
    deriv_suffix(n, label);
  }
  // Each form fills w - 1 columns, as print_node has already written the bar: with w = 10 and
  // number 12, 5 columns of text, the #, 2 digits and a blank make 9. The widths are minimums, so
  // a longer label or a number of three digits pushes the rest of the line to the right.
  if (number == 0) std::fprintf(f, "%*s  ", w - 3, label.c_str());
  else if (number > 9) std::fprintf(f, "%*s#%2d ", w - 5, label.c_str(), number);
  else std::fprintf(f, "%*s#%1d ", w - 4, label.c_str(), number);
}

// indent is the column where this node's children begin, not the node itself. The caller must
// already have brought the output to the node's own column, w columns to the left of indent.
void print_node(const tree* n, int indent, int w, FILE* f) {
  std::fputc('|', f);
  if (!n) {
    right(f, w - 1, "NULL");
    return;
  }
  // Tested before the label and the children are read, so a node whose operator lies outside 0 to
  // lastop - 1 ends its branch with the raw number.
  if (n->op < 0 || n->op > lastop - 1) {
    std::fprintf(f, "ILLEGAL OP %d", n->op);
    return;
  }
  if (!write_label(n, w, f)) return;
  tree* const children[3] = {n->child1, n->child2, n->child3};
  int count = n->arity < 3 ? n->arity : 3;
  // The last child goes first and shares the parent's line; each further one starts a new line
  // padded to indent. Turning the page a quarter clockwise puts the root on top and child1 at the
  // left.
  for (int k = count; k >= 1; --k) {
    if (k != count) std::fprintf(f, "\n%*s", indent, "");
    print_node(children[k - 1], indent + w, w, f);
  }
}

void print_tree(const tree* t, FILE* f, const char* title) {
  if (title) std::fprintf(f, "%s\n", title);
  print_node(t, 10, 10, f);
  std::fputs("\n----------------------------------------\n", f);
}

void debug_print(const tree* n, FILE* f, const char* trailer) {
  if (!n) std::fprintf(f, "%p BAD TREE PTR %s", static_cast<const void*>(n), trailer);
  else std::fprintf(f, "%p %s %s", static_cast<const void*>(n), treeops_name(n), trailer);
}

void debug_print(int op, FILE* f, const char* trailer) {
  std::fprintf(f, "%x %s %s", static_cast<unsigned>(op), treeops_name(op), trailer);
}

void debug_print_rhs(int rhs, FILE* f, const char* trailer) {
  std::fprintf(f, " %s %s", rhsclass_name(rhs), trailer);
}

void debug_print_classes(const tree* n, FILE* f, const char* trailer) {
  if (!n) return debug_print(n, f, trailer);
  std::fprintf(f, "%p %s(RHS:%s,TIME:%s,ORDER:%s,VALUE:%s) %s", static_cast<const void*>(n), treeops_name(n),
               rhsclass_name(n->rhsclass), timeclass_name(n->timeclass), orderclass_name(n->orderclass),
               valueclass_name(n->valueclass), trailer);
}

void debug_print_opclass(const tree* n, FILE* f, const char* trailer) {
  if (!n) return debug_print(n, f, trailer);
  std::fprintf(f, "%p %s(%s) %s", static_cast<const void*>(n), treeops_name(n), opclass_name(n->opclass), trailer);
}

}  // namespace trees

namespace {

textlocator locate_tree(tree* t) {
  // This must stay ahead of the return, which copies loc as inherit_location leaves it.
  t->inherit_location();
  return t->loc;
}

// The runtime, and the tree tables below this folder, list a faulty tree and report at
// its node through these.
// Also at program start, for what reports a tree without a run driver.
[[maybe_unused]] const bool services_installed = (trees::install_services(), true);

}  // namespace

void trees::install_services() {
  // The lambda adapts the signature: print_tree takes a const tree*, so a pointer to it has
  // another function type than one taking tree*.
  Thrower::set_tree_services({[](tree* t, FILE* f, const char* title) { trees::print_tree(t, f, title); }, &locate_tree});
}
