// The example scripts read without error, and each malformed script of the table
// beside them stops with its message at its line and column.
#include <fstream>
#include <sstream>

#include "baselib/runtime/config.h"
#include "baselib/runtime/displaytable.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/record/plotrec.h"
#include "reader_fixture.h"
#include "support/test_source.h"

namespace {

std::string examples_folder() { return test_source("../examples/"); }

class ExamplesTest : public ::testing::Test {
 protected:
  // Reads a script of the folder as the parse stage does, the folder being the problem's.
  rt_exception read(const std::string& folder, const std::string& script) {
    rec = std::make_unique<pderec>(nullptr, bstring("example"), bstring(folder.c_str()), 1, false);
    rec->parser = new parse_pde(rec.get());
    std::string path = folder + script;
    state = 0;
    return raised([&] { state = control::parse_file(rec.get(), path.c_str()); });
  }
  CaptureLog log;
  std::unique_ptr<pderec> rec;
  int state = 0;
};

TEST_F(ExamplesTest, ExampleScriptsAreRead) {
  for (const char* script :
       {"heated_plate.pde", "diffusion.pde", "heated_rod.pde", "composite_wall.pde", "tabled_conductivity.pde"}) {
    rt_exception e = read(examples_folder(), script);
    EXPECT_EQ(e.kind, 0) << script << ": " << (e.text() ? e.text() : "") << "\n" << log.text();
    EXPECT_EQ(state, control::kStateGridGen) << script;
  }
  EXPECT_NE(log.text().find("    2|   k1 = 1\n"), std::string::npos);  // the included materials are listed
}

// What the examples declare, define and select is in the record as the scripts wrote it.
TEST_F(ExamplesTest, DeclarationsDefinitionsEquationsAndSelectionsLandAsWritten) {
  auto global = [&](const char* name) {
    bstring n(name);
    return static_cast<idrec*>(rec->scopes.tables[1]->find(n, n.hash()));
  };
  auto defined = [&](const char* name) { return rec->formulas->param_table.record(global(name)->index); };
  auto equation = [&](int i) { return rec->formulas->equations.items[i]->equation; };

  ASSERT_EQ(read(examples_folder(), "heated_plate.pde").kind, 0);
  EXPECT_STREQ(rec->title.c_str(), "Heated plate");
  ASSERT_EQ(rec->n_vars, 1);
  EXPECT_STREQ(rec->var_names[1].c_str(), "TEMP");
  EXPECT_EQ(defined("ERRLIM")->global->rvalue, 1e-4);
  EXPECT_EQ(defined("K")->global->rvalue, 1);
  EXPECT_EQ(equation(1)->op, subop);
  EXPECT_EQ(rec->timedep, 0);

  ASSERT_EQ(read(examples_folder(), "diffusion.pde").kind, 0);
  EXPECT_EQ(rec->dimension, 1);
  EXPECT_EQ(rec->variables.items[1]->threshold, 1e-3);
  EXPECT_EQ(rec->timedep, 1);
  EXPECT_EQ(rec->variables.items[1]->time_deriv, 1);
  ASSERT_EQ(rec->formulas->initial_values.length() >= 1, true);
  EXPECT_EQ(rec->formulas->initial_values[1]->op, sinop);

  ASSERT_EQ(read(examples_folder(), "heated_rod.pde").kind, 0);
  EXPECT_EQ(rec->metric.kind, cyl2y);
  EXPECT_STREQ(rec->coord_names[1].c_str(), "R");
  EXPECT_EQ(defined("SOURCE")->global->rvalue, 4);

  ASSERT_EQ(read(examples_folder(), "composite_wall.pde").kind, 0);
  paramrec* k = defined("K");
  EXPECT_EQ(k->global->op, param);
  ASSERT_GE(k->by_region.length(), 2);
  EXPECT_EQ(k->by_region[2]->ivalue, global("K2")->index);
  EXPECT_EQ(rec->evals[0]->eval(defined("K2")->global), 3);
}

// The bar's conductivity read from its file is 1 + 2x at and between the file's points,
// and the TABULATE of the same formula agrees with it.
TEST_F(ExamplesTest, TheTabledConductivityIsTheOneTheScriptStates) {
  ASSERT_EQ(read(examples_folder(), "tabled_conductivity.pde").kind, 0);
  auto global = [&](const char* name) {
    bstring n(name);
    return static_cast<idrec*>(rec->scopes.tables[1]->find(n, n.hash()));
  };
  tree* k = rec->formulas->param_table.record(global("K")->index)->global;
  tree* grid = rec->formulas->param_table.record(global("KGRID")->index)->global;
  for (double x : {0.0, 0.1, 0.25, 0.5, 0.6, 0.9, 1.0}) {
    EXPECT_NEAR(rec->evals[0]->value_at3(k, dpoint3{x, 0, 0}), 1 + 2 * x, 1e-12) << x;
    EXPECT_NEAR(rec->evals[0]->value_at3(grid, dpoint3{x, 0, 0}), 1 + 2 * x, 1e-12) << x;
  }
  ASSERT_EQ(rec->plots.used, 3);
  EXPECT_STREQ(rec->plots[1]->reportlabels[1].c_str(), "u(0.5)");
  EXPECT_EQ(rec->plots[3]->kind, tblexport);
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string f;
  while (std::getline(in, f, '|')) {
    size_t a = f.find_first_not_of(' '), b = f.find_last_not_of(' ');
    out.push_back(a == std::string::npos ? "" : f.substr(a, b - a + 1));
  }
  return out;
}

std::string unescape(std::string s, const std::string& folder) {
  for (size_t at; (at = s.find("\\n")) != std::string::npos;) s.replace(at, 2, "\n");
  for (size_t at; (at = s.find("{folder}")) != std::string::npos;) s.replace(at, 8, folder);
  return s;
}

TEST_F(ExamplesTest, MalformedScriptsStopWithTheirMessageLineAndColumn) {
  std::string folder = examples_folder() + "malformed/";
  std::ifstream table(folder + "expected.txt");
  ASSERT_TRUE(table.good());
  int rows = 0;
  bstring old_presets(program_settings.prelude);
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = fields(line);
    ASSERT_GE(f.size(), 5u) << line;
    ++rows;
    program_settings.prelude.assign(f.size() > 5 ? f[5].c_str() : "");
    rt_exception e = read(folder, f[0]);
    program_settings.prelude.assign(old_presets);
    EXPECT_EQ(e.kind, 100) << f[0];
    ASSERT_NE(e.location(), nullptr) << f[0];
    ASSERT_NE(e.location()->file, nullptr) << f[0];
    // An error in the presets stands in them, named after the settings file.
    const std::string file =
        f[1] == "[PRESETS]" ? std::string(program_settings.path.c_str()) + " [PRESETS]" : folder + f[1];
    EXPECT_EQ(std::string(e.location()->file->name.c_str()), file) << f[0];
    EXPECT_EQ(e.location()->line, std::stoi(f[2])) << f[0];
    EXPECT_EQ(e.location()->column, std::stoi(f[3])) << f[0];
    // The error's text is the message, then what completes it (the symbols the grammar
    // allows there); the log shows all of it.
    const std::string message = unescape(f[4], folder);
    const std::string text = e.text() ? e.text() : "";
    EXPECT_EQ(text.compare(0, message.size(), message), 0) << f[0] << ": " << text;
    std::string shown = "***** Line " + f[2] + " Col " + f[3] + ":\n" + text + "\n";
    EXPECT_NE(log.text().find(shown), std::string::npos) << f[0] << " should show\n" << shown;
  }
  EXPECT_EQ(rows, 14);
}

}  // namespace
