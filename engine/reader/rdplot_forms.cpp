// Plot statement forms: CONTOUR, SURFACE, GRID, VECTOR, ELEVATION and the summaries,
// and the splitting of complex, vector and array arguments into plotted functions.
#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/modifier.h"
#include "engine/expr/pass_support.h"
#include "engine/expr/treeclas.h"
#include "engine/expr/treedif.h"
#include "engine/expr/treemods.h"
#include "engine/expr/treesimp.h"
#include "engine/plot/plotbase.h"
#include "engine/reader/rdexpr_support.h"
#include "engine/reader/rdplot.h"
#include "engine/record/plotrec.h"
#include "engine/record/tree.h"

using namespace rdsupport;
using rdplot::current;
using rdplot::geometry;

namespace {

// The new node takes over the child, so a tree that is needed twice must be copied before one of
// its uses is wrapped here.
tree* over(treeops op, tree* child, const textlocator& where) {
  textlocator at = where;
  tree* t = new tree(op, at);
  t->child1 = child;
  return t;
}

// A plot argument of vector class that, written out, has only its z component or is a
// scalar: in a plane problem the curl of a plane vector, plotted as the scalar it is.
// 0 when not, 1 for a vector with only its z component, 2 for a scalar.
int out_of_plane(parse_pde& p, const tree* t) {
  // In other dimensions the test does not apply, and a vector argument goes on to the ordinary
  // split into components.
  if (problem(p).dimension != 2) return 0;
  modifier& m = *p.mod;
  // Only a curl makes such a vector; any other argument is left as it was read.
  if (!treemods::find_op(m, const_cast<tree*>(t), vcurl)) return 0;
  tree* T = nullptr;
  try {
    // The trial works on a copy, so the caller's argument keeps the form it was read in. Vector
    // operators are expanded between two simplifications, and the derivatives come after that,
    // because expanding a curl is what brings them into the tree.
    T = treemods::copy_params(m, trees::copy(t));
    T = treesimp::simplify(m, treemods::expand_vecops(m, treesimp::simplify(m, T)));
    // The derivatives taken, so that the curvilinear forms fold to their components.
    treeclas::classify_rhs(m, T);
    T = treesimp::simplify(m, treedif::differ_tree(m, T));
  } catch (const rt_exception&) {
    // A failed expansion leaves the tree partly rewritten: the plot itself reports it.
    return 0;
  }
  // The curl of a two-component vector is written out as the scalar itself.
  const int z = passes::is_z_only(T, 2) ? 1 : T && treeclas::classify_value(m, T) == Scalar ? 2 : 0;
  // Just the code 0, 1 or 2 leaves this function; the caller wraps or passes on its own unexpanded
  // tree.
  trees::destruct(T);
  return z;
}

// CONTOUR and SURFACE with a first and an optional second function.
void plot2_spec(parse_pde& p, int kind, tree* first, tree* second, const bstring& text, const textlocator& where) {
  pderec& r = problem(p);
  // Both trees are held while the record and its geometry are made, so an error thrown there does
  // not leak them. They are released just before the record takes them over.
  held_tree held_first(first), held_second(second);
  rdplot::new_plotrec(p, kind, where, r.PAINTED);
  rdplot::new_meshrec(p, kind == contourplot ? r.CONTOURGRID : r.SURFACEGRID, where, 1);
  first = held_first.release();
  second = held_second.release();
  plotrec& rec = current(p);
  if (r.PLOTINTEGRATE) {
    rec.integrate = 1;
    rec.integrate_kind = 1;
  }
  // The list is started with the first function and the second is pushed after it; the other way
  // round, start_plotlist would replace the argument already there.
  rdplot::start_plotlist(p, first, text, text);
  if (second) rec.args.push(second);
  // Checked once both trees are in the record, so the parse error leaves them with an owner. A
  // matrix first function needs a matrix second one, if there is a second; the matrix flag is then
  // set on the record and on its geometry alike.
  if (treeclas::classify_value(*p.mod, first) == Matrix) {
    if (second && treeclas::classify_value(*p.mod, second) != Matrix)
      Thrower::parse_error(where, "Incompatible Plot functions");
    rec.matrixplot = 1;
    geometry(p).matrixgrid = 1;
  }
}

// One function: complex and vector values plot as their two parts.
void start_2d_plot(parse_pde& p, parsevalue* v, int kind) {
  bstring text;
  // The caption is taken from the script before the value is split, so a complex f is captioned as
  // it was written and not as its two parts.
  rdplot::phrase_text(text, v[1].loc, v[2].loc);
  tree* f = v[2].tree;
  // Ownership leaves the parse value here; from now on the tree must end up in the record.
  v[2].tree = nullptr;
  tree* first = f;
  tree* second = nullptr;
  switch (treeclas::classify_value(*p.mod, f)) {
    case Complex:
      // The copy has to be made first: the next line gives f itself to the imaginary part, and
      // each wrapper needs a child of its own.
      first = over(realpart, trees::copy(f), f->loc);
      second = over(imagpart, f, f->loc);
      break;
    case Vector:
      if (const int plane = out_of_plane(p, f)) {
        // A vector with only a z component is reduced to that component, while code 2 means f
        // already stands for a scalar and is plotted unwrapped. Either way second stays null and
        // one function is plotted.
        first = plane == 1 ? over(vzcomp, f, f->loc) : f;
        break;
      }
      first = over(vxcomp, trees::copy(f), f->loc);
      second = over(vycomp, f, f->loc);
      break;
    default:
      break;
  }
  plot2_spec(p, kind, first, second, text, v[0].loc);
  // The value left on the parse stack now ends at the closing token, so text or clauses measured
  // from v[0] start after the whole form.
  v[0].loc = v[3].loc;
}

// GRID forms with two or three coordinate functions.
void grid_plot(parse_pde& p, parsevalue* v, int n, int kind) {
  pderec& r = problem(p);
  rdplot::new_plotrec(p, kind, v[0].loc, r.PAINTGRID);
  rdplot::new_meshrec(p, kind == gridplot3 ? 0 : r.NGRID, v[0].loc, 0);
  bstring text;
  rdplot::phrase_text(text, v[1].loc, v[n - 2].loc);
  rdplot::start_plotlist(p, v[2].tree, text, text);
  v[2].tree = nullptr;
  plotrec& rec = current(p);
  // Functions stand at the even places from 2 on, with separators between them. With n = 6 the
  // loop takes v[4]; with n = 8 it takes v[4] and v[6]. The caption likewise runs up to v[n - 2],
  // the last function.
  for (int k = 4; k < n - 1; k += 2) {
    rec.args.push(v[k].tree);
    v[k].tree = nullptr;
  }
  if (r.PAINTGRID) rec.painted = 1;
  // The setting goes to both the geometry and the record, which each carry their own flag.
  if (r.PAINTREGIONS) {
    geometry(p).byregion = 1;
    rec.byregion = 1;
  }
  v[0].loc = v[n - 1].loc;
}

void vector_plot(parse_pde& p, parsevalue* v, int n) {
  pderec& r = problem(p);
  rdplot::new_plotrec(p, vectorplot, v[0].loc, 0);
  rdplot::new_meshrec(p, r.VECTORGRID, v[0].loc, 1);
  geometry(p).vectors = 1;
  bstring text;
  rdplot::phrase_text(text, v[1].loc, v[n - 2].loc);
  rdplot::start_plotlist(p, v[2].tree, text, text);
  v[2].tree = nullptr;
  // Six values mean that two components were given separately. They are joined into one vector
  // node with a zero third component, which replaces args[1] in place, so the record holds a
  // single argument just as in the form with one vector function.
  if (n == 6) {
    plotrec& rec = current(p);
    textlocator at = v[5].loc;
    tree* t = new tree(vector, at);
    t->child1 = rec.args[1];
    t->child2 = v[4].tree;
    t->child3 = new tree(0.0);
    v[4].tree = nullptr;
    rec.args[1] = t;
  }
  v[0].loc = v[n - 1].loc;
}

void summary(parse_pde& p, parsevalue& at, int kind, const char* title) {
  pderec& r = problem(p);
  plot_state& s = p.plotting;
  // Mode summaries, and summaries of problems without eigenvalues, skip this branch and become
  // ordinary records with a geometry of zero density.
  if (kind == summaryplot && r.eigen) {
    // The eigenvalue summary lives beside the plot records, in no list.
    delete r.summary;
    // A later summary statement replaces an earlier one, as the problem holds a single eigenvalue
    // summary. It becomes the current record so that following clauses reach it, but it has no
    // geometry: base is null until another statement makes one.
    r.summary = new plotrec();
    r.summary->init(plotrec::kSummaryIndex, summaryplot, 0, &r);
    r.summary->source = at.loc;
    r.summary->captions.resize(1, 5);
    r.summary->captions[1].assign(title ? title : "EIGENVALUES:");
    s.rec = r.summary;
    s.base = nullptr;
    return;
  }
  rdplot::new_plotrec(p, kind, at.loc, 0);
  rdplot::new_meshrec(p, 0, at.loc, 0);
  current(p).captions.resize(1, 5);
  current(p).captions[1].assign(title ? title : "SUMMARY");
}

// The argument and its text wait for the statement's VS clauses.
void pend(parse_pde& p, parsevalue& after, parsevalue& arg) {
  // Splitting waits because list_plot_arg looks at vs_count, which is not final until the
  // statement has been read. Trees and texts are pushed in step, so equal indexes in the two lists
  // belong together.
  plot_state& s = p.plotting;
  bstring text;
  rdplot::phrase_text(text, after.loc, arg.loc);
  s.pending.push(arg.tree);
  arg.tree = nullptr;
  s.pending_text.append(text);
}

}  // namespace

namespace rdplot {

void onedplot(parse_pde&, parsevalue* v, int) { v[0].loc = v[1].loc; }

void startctour(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::startctour");
  start_2d_plot(p, v, contourplot);
}

void startsurf(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::startsurf");
  start_2d_plot(p, v, surfaceplot);
}

void startctour2(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::startctour2");
  bstring text;
  // One caption covers both functions with the separator between them. Unlike the form with one
  // function, nothing is split here: f and g go into the record as given.
  phrase_text(text, v[1].loc, v[4].loc);
  tree* f = v[2].tree;
  tree* g = v[4].tree;
  v[2].tree = v[4].tree = nullptr;
  plot2_spec(p, contourplot, f, g, text, v[0].loc);
  v[0].loc = v[5].loc;
}

void startgrid1(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::startgrid1");
  pderec& r = problem(p);
  new_plotrec(p, gridplot1, v[0].loc, r.PAINTGRID);
  new_meshrec(p, r.NGRID, v[0].loc, 0);
  // The plot has a fixed title and label; the text of the coordinate function goes to the axis
  // label further down.
  bstring title("Mesh Nodes");
  start_plotlist(p, v[2].tree, title, title);
  v[2].tree = nullptr;
  plotbase& b = geometry(p);
  b.axistag = 9;
  phrase_text(b.axlabel, v[1].loc, v[2].loc);
  v[0].loc = v[3].loc;
}

void startgrid(parse_pde& p, parsevalue* v, int n) {
  TRACE("rdplot::startgrid");
  grid_plot(p, v, n, gridplot);
}

void startgrid3(parse_pde& p, parsevalue* v, int n) {
  TRACE("rdplot::startgrid3");
  grid_plot(p, v, n, gridplot3);
}

// Shares its code with startvec1; the number of values n decides whether two components are joined
// or one vector is taken.
void startvec2(parse_pde& p, parsevalue* v, int n) {
  TRACE("rdplot::startvec2");
  vector_plot(p, v, n);
}

void startvec1(parse_pde& p, parsevalue* v, int n) {
  TRACE("rdplot::startvec1");
  vector_plot(p, v, n);
}

void startsummary(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::startsummary");
  summary(p, v[0], summaryplot, nullptr);
}

void labeledsummary(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::labeledsummary");
  summary(p, v[0], summaryplot, v[2].text.c_str());
  v[0].loc = v[3].loc;
}

void startmodesummary(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::startmodesummary");
  summary(p, v[0], modesummaryplot, nullptr);
}

void labeledmodesummary(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::labeledmodesummary");
  summary(p, v[0], modesummaryplot, v[2].text.c_str());
  v[0].loc = v[3].loc;
}

// Makes the record and geometry without arguments. These arrive through firstelev and nextelev,
// which need the record to be current.
void startelev(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::startelev");
  pderec& r = problem(p);
  new_plotrec(p, lineout, v[0].loc, 0);
  new_meshrec(p, r.ELEVATIONGRID, v[0].loc, 1);
  if (r.PLOTINTEGRATE) {
    current(p).integrate = 1;
    current(p).integrate_kind = 1;
  }
  // firstelev takes its caption from the text after v[0], so the location must first move past the
  // opening token.
  v[0].loc = v[1].loc;
}

void firstelev(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::firstelev");
  // The first argument supplies the caption; those added by nextelev bring just their pending
  // text.
  append_caption(p, v[0].loc, v[1].loc);
  pend(p, v[0], v[1]);
  v[0].loc = v[1].loc;
}

void nextelev(parse_pde& p, parsevalue* v, int) {
  TRACE("rdplot::nextelev");
  pend(p, v[1], v[2]);
  v[0].loc = v[2].loc;
}

// ---- argument splitting ----

void list_plot_arg(parse_pde& p, tree* t, const bstring& text) {
  TRACE("rdplot::list_plot_arg");
  pderec& r = problem(p);
  plotrec& rec = current(p);
  bstring label;
  // Arguments and names grow together, so each plotted function keeps the name at its own index.
  // The record owns the tree from here on.
  auto append = [&](tree* a, const bstring& l) {
    rec.args.push(a);
    rec.argnames.append(l);
  };
  switch (treeclas::classify_value(*p.mod, t)) {
    case Complex: {
      // For a text u the two functions are named Re(u) and Im(u). The copy is made before t itself
      // goes under the imaginary part.
      tree* re = over(realpart, trees::copy(t), t->loc);
      component_label(label, text.c_str(), "Re");
      append(re, label);
      component_label(label, text.c_str(), "Im");
      append(over(imagpart, t, t->loc), label);
      return;
    }
    case Vector: {
      if (const int plane = out_of_plane(p, t)) {
        append(plane == 1 ? over(vzcomp, t, t->loc) : t, text);
        return;
      }
      // Copies are made while t is still whole, one for each further component. One dimension
      // gives x alone, two add y and three add z, where the contour and surface forms stop at two
      // parts. Names are built from the problem's coordinate names.
      tree* y = r.dimension > 1 ? trees::copy(t) : nullptr;
      tree* z = r.dimension > 2 ? trees::copy(t) : nullptr;
      component_label(label, text.c_str(), r.coord_names[1].c_str());
      append(over(vxcomp, t, t->loc), label);
      if (y) {
        component_label(label, text.c_str(), r.coord_names[2].c_str());
        append(over(vycomp, y, y->loc), label);
      }
      if (z) {
        component_label(label, text.c_str(), r.coord_names[3].c_str());
        append(over(vzcomp, z, z->loc), label);
      }
      return;
    }
    case Array: {
      // An array of variables is plotted element by element. The reference node inside t is turned
      // into a plain variable and renumbered in place before each copy. With first = 4 and count =
      // 3 the variables are 4, 5 and 6, labelled 1 to 3; the first two use copies and the last
      // uses t itself.
      tree* ref = treemods::find_op(*p.mod, t, varrayref);
      if (ref) {
        const int first = ref->ivalue, count = ref->child2_word;
        ref->set_op(varble);
        ref->child2_word = 0;
        for (int i = 1; i <= count; ++i) {
          const int var = first + i - 1;
          ref->ivalue = var;
          // The name is changed just for numbers inside the variable table, which is indexed from
          // 1.
          if (var >= 1 && var <= r.variables.used) ref->name = &r.variables.items[var]->name;
          component_label(label, text.c_str(), format_text("%d", i).c_str());
          append(i < count ? trees::copy(t) : t, label);
        }
        // With no elements the loop never hands t over, so it is freed here and the record gains
        // no argument.
        if (count < 1) trees::destruct(t);
        return;
      }
      // Without such a reference the array stays one argument, flagged on record and geometry, and
      // takes at most one VS clause. It is appended before that check, so the record already owns
      // it if the error is thrown.
      rec.arrayplot = 1;
      geometry(p).arraygrid = 1;
      append(t, text);
      if (p.plotting.vs_count > 1) Thrower::tree_error(t, "Too Many VS Clauses");
      return;
    }
    default:
      append(t, text);
  }
}

}  // namespace rdplot
