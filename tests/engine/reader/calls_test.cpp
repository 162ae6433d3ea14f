// Calls in expressions: built-in functions by argument shape, integrals and the other
// fit records, JACOBIAN, VAL and EVAL, and calls of the script's own functions.
#include "engine/expr/fitting.h"
#include "section_fixture.h"

namespace {

// Reads short scripts and checks two things: the trees that built-in calls leave in definitions,
// and the records that the fit built-ins file in the fit table. The node of such a call carries
// the index of its record in ivalue, so the tests go from a parameter's tree through ivalue to
// fit(). Equal calls are expected to give equal indexes. Both accessors go through rec at each
// call, so a reference taken from them belongs to the record current at that moment.
class CallsTest : public SectionTest {
 protected:
  fitting& fits() { return rec->formulas->fit_table; }
  // Records count from 1, so i runs from 1 to fits().used; the index is not checked here.
  fitrec& fit(int i) { return *fits().items[i]; }
};

TEST_F(CallsTest, BuiltInsBecomeTheirNodes) {
  struct row {
    const char* call;
    const char* tree;
  };
  // The shape of the arguments picks the tree. Three arguments of MIN nest to the right, four are
  // paired, and DIV of two components gets 0 as its third. SWAGE and RAMP divide their first
  // argument by the fourth, so x with width 3 arrives as x/3 under fuzzop, after the two values.
  const row rows[] = {
      {"SIN(x)", "sinop(xcoord:X)"},
      {"MIN(x, y, 3)", "minop(xcoord:X, minop(ycoord:Y, 3))"},
      {"MIN(x, y, 1, 2)", "minop(minop(xcoord:X, ycoord:Y), minop(1, 2))"},
      {"SWAGE(x, 1, 2, 3)", "swageif(1, 2, fuzzop(divop(xcoord:X, 3)))"},
      {"RAMP(x, 1, 2, 3)", "rampif(1, 2, fuzzop(divop(xcoord:X, 3)))"},
      {"BESSJ(2, x)", "besjop(xcoord:X)"},
      {"EXPINT(x)", "eifun(xcoord:X)"},
      {"MAGNITUDE(VECTOR(x, 2))", "vlength(vector(xcoord:X, 2))"},
      {"MAGNITUDE(COMPLEX(x, 2))", "cabsf(complexval(xcoord:X, 2))"},
      {"CABS(x, y)", "cabs2(xcoord:X, ycoord:Y)"},
      {"GAMMAF(x, 2)", "gammai(xcoord:X, 2)"},
      {"DIV(x, y)", "vdiv(vector(xcoord:X, ycoord:Y, 0))"},
      {"ATAN2(y, x)", "atan2op(ycoord:Y, xcoord:X)"},
  };
  // The trees as the calls build them, before a definition simplifies them.
  keep_definitions();
  for (const row& r : rows) {
    read(std::string("DEFINITIONS a = ") + r.call + "\nEND");
    // back() on an empty list is undefined, so a script that kept nothing has to stop the test
    // here.
    ASSERT_FALSE(kept().empty());
    EXPECT_EQ(node_text(kept().back().value), r.tree) << r.call;
  }
  // Index 5 is the sixth row, BESSJ(2, x): each script keeps one definition, so a row added above
  // it moves this index. The order is held in the node's ivalue and not as a child, which is why
  // the tree text shows x alone.
  EXPECT_EQ(kept()[5].value->ivalue, 2);  // the Bessel order
}

TEST_F(CallsTest, CallErrors) {
  struct row {
    const char* script;
    const char* text;
  };
  // The order limit is tried just past its edge, with 10001 against at most 10000. The message
  // prints the order in short form, so 1000000 appears as 1e+06 while 10001 keeps its digits.
  // Where a built-in depends on the dimension, the row sets COORDINATES so that the call reaches
  // the check it is meant for.
  const row rows[] = {
      {"DEFINITIONS a = SIN(x, y)\nEND", "Wrong Number of Arguments"},
      {"DEFINITIONS a = AREA_INTEGRAL(x, 1, 2)\nEND", "Wrong Number of Arguments"},
      {"COORDINATES cartesian1\nDEFINITIONS a = BINTEGRAL(x)\nEND", "Allowed in 2D Only"},
      {"COORDINATES cartesian3\nDEFINITIONS a = BINTEGRAL(x, 'top')\nEND", "A Surface Specification is Required"},
      {"DEFINITIONS a = SURF_INTEGRAL(x, 'a', 'b', 'c')\nEND", "Allowed in 3D Only"},
      {"DEFINITIONS a = INTEGRAL(x, 'a', 'b', 'c')\nEND", "Wrong Number of Arguments"},
      {"DEFINITIONS a = BESSJ(x, y)\nEND", "A Constant value is required"},
      // Each evaluation recurred through every order: minutes per point without a word.
      {"DEFINITIONS a = BESSJ(1000000, x)\nEND", "BESSJ order 1e+06 is out of range: at most 10000"},
      {"DEFINITIONS a = BESSK(10001, x)\nEND", "BESSK order 10001 is out of range: at most 10000"},
      {"DEFINITIONS a = DIFF(x, 3)\nEND", "The name of a VARIABLE is required"},
      {"VARIABLES u\nDEFINITIONS a = JACOBIAN(u, 2)\nEND", "The name of a VARIABLE is required"},
      {"DEFINITIONS a = MAGNITUDE(3)\nEND", "Illegal argument type"},
      {"DEFINITIONS a = CONJ(3)\nEND", "Complex argument required"},
      {"VARIABLES u\nDEFINITIONS a = TIME_ERROR(2*u)\nEND", "Variable Name required"},
      {"DEFINITIONS a = ZBOUNDARY(1)\nEND", "Allowed in 3D only"},
      {"DEFINITIONS a = SIN('left')\nEND", "Illegal Function Call"},
      {"DEFINITIONS a = NORMAL(x, 'left')\nEND", "String Parameter is Illegal"},
      {"DEFINITIONS a = BINTEGRAL(x, 1, 'a')\nEND", "Illegal argument"},
      {"DEFINITIONS a = SIN(x, y, 1, 2)\nEND", "Wrong Number of Arguments"},
      {"DEFINITIONS a = MOD(x, y, 1, 2)\nEND", "Wrong Number of Arguments"},
      {"VARIABLES u\nDEFINITIONS f(a) = VAL(a*u, 1, 2)\nEND", "Use EVAL here"},
      {"DEFINITIONS g(a, b) = a*b  h = g(1, 2, 3)\nEND", "Wrong number of arguments"},
  };
  for (const row& r : rows) EXPECT_EQ(message_of(r.script), r.text) << r.script;
}

// These built-ins stand for a record of the fit table; a shape that makes none built a
// node whose value was no record, and the run failed only at the plot after the solve.
TEST_F(CallsTest, FitBuiltInsRefuseShapesThatMakeNoFit) {
  struct row {
    const char* call;
    const char* text;
    int column;
  };
  // Columns count from 1 and the call starts at column 17. A wrong number of arguments is found
  // once the call is closed, so its column is one past the parenthesis: TINTEGRAL(u, 1) fills 17
  // to 31 and reports 32. The boundary positions stop right after their first argument, because it
  // is no string: 0.5 ends at column 29 and the error stands at 30, whatever follows.
  const row rows[] = {
      {"TINTEGRAL(u, 1)", "Wrong Number of Arguments", 32},
      {"TIME_INTEGRAL(u, 1, 2)", "Wrong Number of Arguments", 39},
      {"TINTEGRAL(u, 'a')", "Wrong Number of Arguments", 34},
      {"TINTEGRAL(u, 'a', 2)", "Wrong Number of Arguments", 37},
      {"FIT(u, 'a')", "Wrong Number of Arguments", 28},
      {"JACOBIAN(u, 'a')", "Wrong Number of Arguments", 33},
      {"XBOUNDARY(0.5)", "Illegal Function Call", 30},
      {"YBOUNDARY(0.5, 1)", "Illegal Function Call", 30},
      {"XBOUNDARY(0.5, 'left')", "Illegal Function Call", 30},
      {"YBOUNDARY(0.5, 'a', 'b')", "Illegal Function Call", 30},
      {"XBOUNDARY(0.5, 1, 2)", "Illegal Function Call", 30},
  };
  for (const row& r : rows) {
    // Each row gets a new record, so nothing an abandoned script left behind reaches the next one.
    make_record(1);
    script_error e = error_of(std::string("VARIABLES u\nDEFINITIONS a = ") + r.call + "\nEND");
    EXPECT_EQ(e.text, r.text) << r.call;
    EXPECT_EQ(e.line, 2) << r.call;
    EXPECT_EQ(e.column, r.column) << r.call;
  }
  make_record(1);
  // ZBOUNDARY needs three dimensions; without cartesian3 the call would stop with the dimension
  // error instead of the one about its arguments.
  EXPECT_EQ(message_of("COORDINATES cartesian3\nDEFINITIONS a = ZBOUNDARY(1, 2, 3)\nEND"), "Illegal Function Call");
}

// A string is an argument only of the integrals and the boundary positions; in any other
// built-in it ended the run in an internal error, or a result was reported without it.
TEST_F(CallsTest, StringArgumentsOfOtherBuiltInsAreRefusedAtTheString) {
  struct row {
    const char* call;
    int column;
  };
  // The column is one past the closing quote of the first string. In MIN(u, 'a', 'b') that string
  // fills columns 24 to 26, so 27 is reported and the second string plays no part.
  const row rows[] = {
      {"MOD(u, 'abc')", 29}, {"DIFF(u^2, 'a')", 30}, {"MAX(u, 2, 'a')", 30},
      {"MIN(u, 'a', 'b')", 27}, {"MIN(u, 'a', 2)", 27},
  };
  for (const row& r : rows) {
    make_record(1);
    script_error e = error_of(std::string("VARIABLES u\nDEFINITIONS a = ") + r.call + "\nEND");
    EXPECT_EQ(e.text, "String Parameter is Illegal") << r.call;
    EXPECT_EQ(e.line, 2) << r.call;
    EXPECT_EQ(e.column, r.column) << r.call;
  }
}

TEST_F(CallsTest, IntegralsMakeOrShareFitRecords) {
  read(
      "VARIABLES u v\nDEFINITIONS\n  a = INTEGRAL(u*v, 'left')  b = INTEGRAL(u*v, 'left')  c = INTEGRAL(u*v, 'right')\n"
      "  d = AREA_INTEGRAL(u)  e = INTEGRAL(u, 1, 2)  f = TINTEGRAL(u)  g = TINTEGRAL(u)\nEND");
  // Seven definitions give five records: A and B share 1, C has 2 for its other region name, D has
  // 3, E has 4, and F and G share 5.
  ASSERT_EQ(fits().used, 5);
  EXPECT_EQ(param("A")->global->op, volint);
  EXPECT_EQ(param("A")->global->ivalue, 1);
  EXPECT_EQ(param("B")->global->ivalue, 1);
  EXPECT_EQ(param("C")->global->ivalue, 2);
  EXPECT_EQ(fit(1).selector_names.length(), 1);
  EXPECT_STREQ(fit(2).selector_names[1].c_str(), "right");
  EXPECT_EQ(param("D")->global->op, volint);
  // Numeric selectors go to selector1 and selector2, while names given as strings go to the list
  // selector_names.
  EXPECT_EQ(fit(4).selector1, 1);
  EXPECT_EQ(fit(4).selector2, 2);
  EXPECT_EQ(fit(5).kind, timeint);
  EXPECT_EQ(rec->time_integrals.length(), 1);
  EXPECT_EQ(fit(1).loc.line, 3);
}

TEST_F(CallsTest, VolumeIntegralsCarryTheIntegrationFactor) {
  read("COORDINATES ycylinder\nVARIABLES u\nDEFINITIONS a = INTEGRAL(u)  b = AREA_INTEGRAL(u)\nEND");
  // 2 pi r about the y axis, simplified with the integrand.
  EXPECT_EQ(node_text(fit(1).argument), "mulop(6.28319, mulop(varble:U, xcoord:R))");
  // The area integral keeps the bare integrand even in cylindrical coordinates. The read below
  // shows that without COORDINATES the volume integral has no factor either.
  EXPECT_EQ(node_text(fit(2).argument), "varble:U");
  read("VARIABLES u\nDEFINITIONS a = INTEGRAL(u)\nEND");
  EXPECT_EQ(node_text(fit(1).argument), "varble:U");
}

TEST_F(CallsTest, JacobiansExtremesAndBoundaryPositions) {
  read(
      "VARIABLES u v\nDEFINITIONS\n  j1 = JACOBIAN(u, v)  j2 = JACOBIAN(u, v)\n  m = GLOBALMAX(u)  my = GLOBALMAX_Y(u)\n"
      "  xb = XBOUNDARY('outer')  xb2 = XBOUNDARY('outer', 0.5)  yb = YBOUNDARY('outer', 0.25, 1)\nEND");
  EXPECT_EQ(rec->jacobian_fits.length(), 2);
  // The two equal calls share one record, which holds the variable numbers in the order of the
  // arguments.
  EXPECT_EQ(param("J1")->global->ivalue, param("J2")->global->ivalue);
  fitrec& j = fit(param("J1")->global->ivalue);
  EXPECT_EQ(j.var1, 1);
  EXPECT_EQ(j.var2, 2);
  const tree* my = param("MY")->global;
  EXPECT_EQ(my->op, maxspot);
  // GLOBALMAX and GLOBALMAX_Y use the same record, so one search serves both; dsel1 = 2 then
  // selects the y coordinate of the spot.
  EXPECT_EQ(my->ivalue, param("M")->global->ivalue);
  EXPECT_EQ(my->dsel1, 2);
  EXPECT_EQ(node_text(fit(param("XB")->global->ivalue).argument), "realzero");
  // The value stands where the search reads it: the second coordinate for XBOUNDARY.
  EXPECT_EQ(node_text(fit(param("XB2")->global->ivalue).argument), "pointval(realzero, 0.5, realzero)");
  // YBOUNDARY leaves its own place, the second, at zero: 0.25 becomes the first coordinate and 1
  // the third.
  EXPECT_EQ(node_text(fit(param("YB")->global->ivalue).argument), "pointval(0.25, realzero, 1)");
}

TEST_F(CallsTest, ValAndEvalAtAPoint) {
  // A stand-in for the bare point of the boundary actions: pointval of the coordinates.
  reader().bind("rdomain::barepoint2", [](parse_pde&, parsevalue* v, int) {
    tree* t = new tree(pointval, v[0].loc);
    t->child1 = v[0].tree;
    t->child2 = v[1].tree;
    t->child3 = new tree(realzero, v[1].loc);
    v[0].tree = t;
    // The coordinate trees have moved into the new node; clearing this slot leaves the node as the
    // one holder of its second child.
    v[1].tree = nullptr;
  });
  read(
      "VARIABLES u\nDEFINITIONS x0 = 0.5\n  a = VAL(u, x0, 2)  b = EVAL(u, 1, 2)  c = VAL(u, 0.5, 2)\n"
      "  f(a) = EVAL(a*u, 1, 2)\nEND");
  const tree* a = param("A")->global;
  EXPECT_EQ(a->op, valop);
  // x0 is replaced by its value 0.5 before the records are compared, so A and C find the same one.
  EXPECT_EQ(a->ivalue, param("C")->global->ivalue);
  EXPECT_EQ(node_text(fit(a->ivalue).second), "pointval(0.5, 2, 0)");
  EXPECT_EQ(a->rhsclass, Varex);
  // EVAL files no record and keeps its point in the tree as built, with realzero where the point
  // of VAL was simplified to 0. That is also why F may use its own argument inside EVAL, while VAL
  // in the same place is refused.
  EXPECT_EQ(node_text(param("B")->global), "evalop(varble:U, pointval(1, 2, realzero))");
}

TEST_F(CallsTest, DerivativesAndTimeDerivatives) {
  read("VARIABLES u\nDEFINITIONS a = dx(u)  b = dxy(u)  c = DIFF(u*u, u)\nEND");
  const tree* a = param("A")->global;
  EXPECT_EQ(a->op, deriv);
  // The selectors number the coordinates from 1: dx sets the first to 1, and dxy adds 2 in dsel2.
  EXPECT_EQ(a->dsel1, 1);
  EXPECT_EQ(param("B")->global->dsel2, 2);
  // DIFF by a variable stores that variable's number in dvar.
  EXPECT_EQ(param("C")->global->dvar, 1);
  // Space derivatives and DIFF leave the problem steady; the next script, with its time terms,
  // turns timedep on.
  EXPECT_EQ(rec->timedep, 0);
  read("VARIABLES u\nDEFINITIONS a = dt(u)  e = TIME_ERROR(u)\nEND");
  EXPECT_EQ(rec->timedep, 1);
  EXPECT_EQ(param("E")->global->op, timerrop);
}

}  // namespace
