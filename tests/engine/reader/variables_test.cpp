// Names in expressions and the VARIABLES section: what each kind of name becomes,
// the names defined on first use, time levels, indexed names, and declarations.
#include <filesystem>

#include "baselib/runtime/config.h"
#include "section_fixture.h"
#include "support/temp_folder.h"

namespace {

using VariablesTest = SectionTest;

TEST_F(VariablesTest, NamesBecomeTheNodesOfTheirKind) {
  // Names are folded to upper case, so the rows below look them up that way. W is tried both whole
  // and by element: W[2] becomes the plain variable W_2, while W alone stays an array reference.
  read(
      "VARIABLES u c = COMPLEX(cr, ci) v = VECTOR(vx, 0, vz) w = ARRAY[2]\n"
      "DEFINITIONS k = 2\n a1 = u a2 = c a3 = v a4 = w a5 = k a6 = x a7 = pi a8 = w[2] a9 = R a10 = theta\n"
      "a11 = version a12 = error\nEND");
  // The last four rows were never defined by the script. R, THETA, VERSION and ERROR get their
  // definitions when a9 to a12 first mention them.
  const std::pair<const char*, const char*> rows[] = {
      {"A1", "varble:U"},
      {"A2", "complexval(varble:CR, varble:CI)"},
      {"A3", "vector(varble:VX, realzero, varble:VZ)"},
      {"A4", "varrayref:W"},
      {"A5", "param:K"},
      {"A6", "xcoord:X"},
      {"A7", "3.14159"},
      {"A8", "varble:W_2"},
      {"A9", "param:R"},
      {"A10", "param:THETA"},
      {"A11", "param:VERSION"},
      {"A12", "param:ERROR"},
      {"R", "vlength(vector(xcoord:X, ycoord:Y))"},
      {"THETA", "atan2op(ycoord:Y, xcoord:X)"},
      {"VERSION", "6"},
      {"ERROR", "error"},
  };
  for (auto [name, want] : rows) EXPECT_EQ(definition(name), want) << name;
  // Mentioning ERROR in an expression is enough to set this flag.
  EXPECT_EQ(rec->nodal_error_used, 1);
  // The variable array's element count rides in the node.
  EXPECT_EQ(param("A4")->global->child2_word, 2);
}

// Columns count from 1 and point just past the last piece read. In the first row ZZ fills columns
// 7 and 8, so the error stands at 9.
TEST_F(VariablesTest, NameErrorsStandAtTheirPlace) {
  struct row {
    const char* script;
    const char* text;
    int line, column;
  };
  // Rows that begin with dt(u) first make the problem time dependent; otherwise the index would be
  // refused for the missing time dependence, as in the second row, before its size mattered. The
  // value 1e20 lies far beyond an int and must still give the ordinary message. W[3] on an array
  // of two is reported right after W, as an undefined name.
  const row rows[] = {
      {"DEFINITIONS\n  a = zz + 1\nEND", "Undefined Name: ZZ\n", 2, 9},
      {"VARIABLES u\nDEFINITIONS\n  a = u#1\nEND", "This form is allowed only in time-dependent problems.", 3, 10},
      {"VARIABLES u\nDEFINITIONS\n  b = dt(u)  a = u#4\nEND", "Illegal time index", 3, 21},
      {"VARIABLES u\nDEFINITIONS\n  b = dt(u)  a = u#1e20\nEND", "Illegal time index", 3, 24},
      {"DEFINITIONS\n  p = 1  a = p#1\nEND", "The name of a VARIABLE is required", 2, 15},
      {"DEFINITIONS\n  a = DELTAT#4\nEND", "Illegal time index", 2, 15},
      {"DEFINITIONS\n  p = 1  a = p[2]\nEND", "Name is not an ARRAY", 2, 16},
      {"VARIABLES w = ARRAY[2]\nDEFINITIONS\n  a = w[3]\nEND", "Undefined Name", 3, 8},
      {"DEFINITIONS\n  p = 1  a = p[1, 2]\nEND", "Name is not a MATRIX", 2, 16},
      {"DEFINITIONS\n  a = CONST(x)\nEND", "A Constant value is required", 2, 14},
      {"DEFINITIONS\n  p = 1  a = SIZEOF(p)\nEND", "Illegal Argument", 2, 22},
      {"VARIABLES u\nDEFINITIONS\n  b = dt(u)  a = starttime\nEND", "No Time Range Has been Specified", 3, 27},
      {"DEFINITIONS\n  a = JUMP(x)\nEND", "The name of a VARIABLE is required", 2, 13},
  };
  for (const row& r : rows) {
    script_error e = error_of(r.script);
    EXPECT_EQ(e.text, r.text) << r.script;
    EXPECT_EQ(e.line, r.line) << r.script;
    EXPECT_EQ(e.column, r.column) << r.script;
  }
}

TEST_F(VariablesTest, TimeLevelsIndicesAndSolverSymbols) {
  // dt(u) comes first because u#3 is accepted only once the problem is time dependent.
  read(
      "VARIABLES u w = ARRAY[3]\nDEFINITIONS b = dt(u)\n a = u#3  a0 = u#0  d = DELTAT#2  e = w[2.7]\n"
      "j = JUMP(u) c = CONST(2*3)\nEND");
  EXPECT_EQ(rec->timedep, 1);
  tree* a = param("A")->global;
  EXPECT_EQ(a->op, varble);
  // The level after # is stored in the variable's node: 3 here, and 0 for u#0. DELTAT keeps its
  // level in `ivalue` instead.
  EXPECT_EQ(a->child1_word, 3);
  EXPECT_EQ(param("A0")->global->child1_word, 0);
  EXPECT_EQ(param("D")->global->op, deltat);
  EXPECT_EQ(param("D")->global->ivalue, 2);
  // A fractional index is cut, not rounded: 2.7 selects element 2. The array has three elements,
  // so rounding would quietly pick W_3.
  EXPECT_EQ(definition("E"), "varble:W_2");
  EXPECT_EQ(definition("J"), "jump:U");
  EXPECT_EQ(param("J")->global->rhsclass, Varex);
  // CONST folds its argument while reading, so the tree holds 6 and no product.
  EXPECT_EQ(definition("C"), "6");
}

TEST_F(VariablesTest, MatrixColumnsAndRowsAreRefusedAtTheBracket) {
  // The selection has no tree form that later stages could read.
  for (const char* s : {"DEFINITIONS\n  p = 1  a = p[*, 1]\nEND", "DEFINITIONS\n  p = 1  a = p[1, *]\nEND"}) {
    // P is a plain parameter, yet the message is not "Name is not a MATRIX", which p[1, 2] gets at
    // the same column. The star is refused before the kind of the name counts.
    script_error e = error_of(s);
    EXPECT_EQ(e.text, "This construct is not yet implemented.") << s;
    EXPECT_EQ(e.line, 2);
    EXPECT_EQ(e.column, 16);
  }
}

TEST_F(VariablesTest, AfterModesVariablesAreEigenvectorLeaves) {
  // The position of SELECT matters: A is read before MODES and keeps its ordinary variable node,
  // while the same name read afterwards for B becomes an eigenvector node. A tree already built is
  // not rewritten.
  read("VARIABLES u\nDEFINITIONS a = u\nSELECT MODES = 2\nDEFINITIONS b = u  l = lambda  m = mode\nEND");
  EXPECT_EQ(definition("A"), "varble:U");
  EXPECT_EQ(definition("B"), "eigvec:U");
  EXPECT_EQ(definition("L"), "%lambda");
  EXPECT_EQ(definition("M"), "mode");
  EXPECT_EQ(rec->eigen, 1);
  // Without MODES, LAMBDA is an ordinary name.
  EXPECT_EQ(message_of("DEFINITIONS a = lambda\nEND"), "Undefined Name: LAMBDA\n");
}

TEST_F(VariablesTest, NamesDefinedOnFirstUseTakeTheValueOfTheirPoint) {
  read("SELECT endtime = 3\nDEFINITIONS e1 = endtime\nSELECT endtime = 5\nDEFINITIONS e2 = endtime\nEND");
  // ENDTIME was defined as 3 when e1 used it. The later SELECT does not change that definition, so
  // e2 refers to a parameter that still holds 3.
  EXPECT_EQ(definition("ENDTIME"), "3");
  EXPECT_EQ(definition("E2"), "param:ENDTIME");
  // One dimension: R is the length of X alone.
  read("COORDINATES cartesian1\nDEFINITIONS a = r\nEND");
  EXPECT_EQ(definition("R"), "vlength(vector(xcoord:X))");
  // The time coordinate, used first, makes the problem time dependent and is no parameter.
  read("DEFINITIONS a = t + 1\nEND");
  // T becomes a coordinate, and its use alone sets time dependence; no dt() is needed.
  EXPECT_EQ(rec->timedep, 1);
  EXPECT_EQ(definition("A"), "addop(tcoord:T, 1)");
  EXPECT_EQ(entry("T")->kind, Coordinate);
}

TEST_F(VariablesTest, DeclarationsMakeConsecutiveVariables) {
  read(
      "VARIABLES\n  a(threshold = 10^(-3)) b(2*1e-3) c(0.5) = ARRAY[3] s(SIMPLEX) e(ERRWEIGHT=2)\n"
      "GLOBAL VARIABLES g\nEND");
  // The array takes one index for each element, so the order is A 1, B 2, C_1 to C_3 at 3 to 5, S
  // 6, E 7 and G 8. The global variable follows the seven field variables in the same numbering.
  ASSERT_EQ(rec->n_vars, 8);
  EXPECT_EQ(rec->n_fieldvars, 7);
  EXPECT_EQ(rec->n_globalvars, 1);
  // The blank first entry keeps the list in step with variable numbers, which start at 1.
  const char* names[] = {"", "A", "B", "C_1", "C_2", "C_3", "S", "E", "G"};
  for (int i = 1; i <= 8; ++i) EXPECT_STREQ(rec->var_names[i].c_str(), names[i]) << i;
  // Thresholds may be constant expressions, with or without the keyword: 10^(-3) gives 0.001 and
  // 2*1e-3 gives 0.002.
  EXPECT_DOUBLE_EQ(variable(1).threshold, 0.001);
  EXPECT_DOUBLE_EQ(variable(2).threshold, 0.002);
  // The threshold stands before = ARRAY[3] but applies to each of the three elements.
  for (int i = 3; i <= 5; ++i) EXPECT_EQ(variable(i).threshold, 0.5) << i;
  EXPECT_STREQ(variable(3).name.c_str(), "C");  // the record keeps the declared name
  EXPECT_EQ(variable(6).simplex, 1);
  EXPECT_EQ(rec->simplex, 1);
  EXPECT_EQ(variable(7).error_weight, 2);
  EXPECT_EQ(variable(8).kind, 1);
  idrec* c = entry("C");
  EXPECT_EQ(c->kind, VariableArray);
  EXPECT_EQ(c->size, 3);
  // The array's entry carries the index of its first element, so element k is variable 3 + k - 1;
  // C_2 is therefore 4.
  EXPECT_EQ(c->index, 3);
  EXPECT_EQ(entry("C_2")->index, 4);
}

TEST_F(VariablesTest, GroupsOfVariables) {
  read("VARIABLES c = COMPLEX(cr, ci)  v = VECTOR(vx, 0, vz)  w = VECTOR(wx, wy)\nEND");
  idrec* c = entry("C");
  EXPECT_EQ(c->kind, ComplexVariable);
  // The group shares the index of its real part, CR; CI follows at 2.
  EXPECT_EQ(c->index, 1);
  EXPECT_EQ(entry("CI")->index, 2);
  idrec* v = entry("V");
  EXPECT_EQ(v->kind, VectorVariable);
  EXPECT_EQ(v->components[1], 3);
  // A literal 0 component creates no variable and is stored as index 0. VZ therefore takes number
  // 4, directly after VX at 3, but still remembers that it is component 3.
  EXPECT_EQ(v->components[2], 0);
  EXPECT_EQ(v->components[3], 4);
  EXPECT_EQ(variable(3).component, 1);
  EXPECT_EQ(variable(4).component, 3);
  EXPECT_STREQ(rec->var_names[4].c_str(), "VZ");
  // The second vector goes on from there: WX is 5 and WY is 6.
  EXPECT_EQ(entry("W")->components[2], 6);
}

TEST_F(VariablesTest, AVectorAfterThreeHundredVariablesKeepsItsComponents) {
  std::string script = "VARIABLES\n";
  // Three hundred variables push the vector's indices past 255. An index kept in a single byte
  // would turn 301 into 45.
  for (int i = 1; i <= 300; ++i) script += " u" + std::to_string(i);
  script += "\n v = VECTOR(vx, vy, vz)\nDEFINITIONS a = v\nEND";
  read(script);
  idrec* v = entry("V");
  EXPECT_EQ(v->components[1], 301);
  EXPECT_EQ(v->components[2], 302);
  EXPECT_EQ(v->components[3], 303);
  EXPECT_EQ(definition("A"), "vector(varble:VX, varble:VY, varble:VZ)");
  EXPECT_EQ(param("A")->global->child3->ivalue, 303);
}

TEST_F(VariablesTest, DeclarationErrors) {
  struct row {
    const char* script;
    const char* text;
    int line, column;
  };
  // Array elements claim their own names, so U_2 clashes with U = ARRAY[3] in whichever order the
  // two are declared. In u(a + x) the parameter is constant and X is not, so the error stands
  // after X. The eigenvalue conflict is caught from both sides: time after MODES, and MODES after
  // a use of T, where the error stands at the word MODES.
  const row rows[] = {
      {"VARIABLES u\nVARIABLES v\nEND", "This SECTION may not be duplicated", 2, 10},
      {"VARIABLES u u\nEND", "Name has already been defined", 1, 14},
      {"VARIABLES u\nDEFINITIONS a = 1\nGLOBAL VARIABLES g\nEND", "Section Must follow VARIABLES", 3, 17},
      {"VARIABLES u = ARRAY[3]  u_2\nEND", "Name has already been defined", 1, 28},
      {"VARIABLES u_1 u = ARRAY[2]\nEND", "Name has already been defined", 1, 16},
      {"VARIABLES c = COMPLEX(c, d)\nEND", "Name has already been defined", 1, 24},
      {"VARIABLES u  xm = MOVE(u)\nEND", "Coordinate Name Required", 1, 25},
      {"VARIABLES u(RANGE = 1)\nEND",
       "RANGE is no longer supported.\nUse (THRESHOLD=<smallest meaningful variation>).\nor just (<smallest "
       "meaningful variation>).\nThreshold specification is unnecessary in steady state.",
       1, 18},
      {"VARIABLES u(0, 1)\nEND",
       "This form is no longer supported.\nUse (THRESHOLD=<smallest meaningful variation>)\nor just (<smallest "
       "meaningful variation>).Threshold specification is unnecessary in steady state.",
       1, 17},
      {"DEFINITIONS a = 1\nVARIABLES u(a + x)\nEND", "A Constant value is required", 2, 18},
      {"SELECT STAGES = 3\nDEFINITIONS a = t\nEND", "Staged Problems Cannot Be Time Dependent.", 2, 18},
      // An eigenvalue run has no time axis: a time range or a time derivative would
      // leave it running on a subspace never sized to its MODES.
      {"SELECT MODES = 2\nDEFINITIONS a = t\nEND", "Eigenvalue Problems Cannot Be Time Dependent.", 2, 18},
      {"SELECT MODES = 2\nTIME 0 TO 1\nEND", "Eigenvalue Problems Cannot Be Time Dependent.", 2, 12},
      {"VARIABLES u\nDEFINITIONS a = t\nSELECT MODES = 2\nEND", "Eigenvalue Problems Cannot Be Time Dependent.", 3, 13},
  };
  for (const row& r : rows) {
    script_error e = error_of(r.script);
    EXPECT_EQ(e.text, r.text) << r.script;
    EXPECT_EQ(e.line, r.line) << r.script;
    EXPECT_EQ(e.column, r.column) << r.script;
  }
  // A second section after an empty first one is accepted.
  read("VARIABLES\nVARIABLES u\nEND");
}

TEST_F(VariablesTest, AMovingVariableMovesItsCoordinate) {
  read("VARIABLES u  xm = MOVE(x)\nEND");
  EXPECT_EQ(variable(2).mover, 1);
  // Movers are listed by coordinate: slot 1, for X, holds variable 2, which is XM.
  EXPECT_EQ(rec->movers[1], 2);
  EXPECT_EQ(rec->MOVING, 1);
}

TEST_F(VariablesTest, TheScalarNoticeEndsOnlyTheFirstParseAndIsRemembered) {
  TempHome home;
  std::filesystem::create_directories(home.path() + "/morvane6user");
  // `program_settings` is shared by the whole process, so its path and flag are kept here and put
  // back after the two parses. Otherwise later tests would work with a path inside the temporary
  // home.
  bstring old_path(program_settings.path);
  uint8_t old_flag = program_settings.scalar_notice_shown;
  program_settings.path.assign((home.path() + "/morvane6user/morvane6.ini").c_str());
  // A cleared flag makes the next parse behave as the first one ever to meet SCALAR.
  program_settings.scalar_notice_shown = 0;
  const std::string script = "VARIABLES u\nSCALAR VARIABLES g\nEND";
  script_error first = error_of(script);
  // The same script again: this parse must run to its end and declare G, because the first one set
  // the flag.
  script_error second = error_of(script);
  // Read before the settings are put back and while the temporary home still exists.
  std::string saved = home.read("morvane6user/morvane6.ini");
  program_settings.path.assign(old_path);
  program_settings.scalar_notice_shown = old_flag;
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // notice is not compared.
  EXPECT_EQ(first.text.rfind("\"SCALAR VARIABLES\"\n have been renamed \"GLOBAL VARIABLES\"", 0), 0u);
  EXPECT_EQ(first.line, 2);
  EXPECT_EQ(first.column, 7);
  EXPECT_EQ(second.text, "");
  EXPECT_EQ(rec->n_globalvars, 1);
  EXPECT_NE(saved.find("[SCALAR]"), std::string::npos);
}

}  // namespace
