// TRANSFER statements in scripts: the names they define, where their files are found,
// and each of their errors at its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/mesh/xfer.h"
#include "engine/reader/section_fixture.h"
#include "support/mesh_builders.h"
#include "support/recording_mesh.h"

namespace {

// A minimal transfer file with two variables, two nodes and one cell. Other tests cut it at its
// first newline and at " 2 VARIABLES" to make variants, so both places must survive an edit.
const std::string kTwoVariables =
    "Morvane v600 Transfer File\nline\n 1 DIMENSIONS\nx\n 1 BASIS\n 2 DOF\n 2 VARIABLES\nu\nv = 4\n"
    " 2 NODES\n0 0 : 1 1 1 0\n1 2 : 2 1 2 0\n 1 CELLS\n 1 1 2 : 1 1 1 1 2\n 0 NODES\n";

// Takes the place of the real mesh maker and ignores the record it is given. The mesh is allocated
// here and handed over to the caller.
coremesh* stand_in(pderec*) { return new recording_mesh(0); }

class TransferStatements : public SectionTest {
 protected:
  void SetUp() override {
    SectionTest::SetUp();
    meshes::startup_tables();
    // The maker is a setting outside the fixture object, so the previous one is kept and put back
    // in TearDown. Without that, later tests in the same program would go on getting stand_in's
    // meshes.
    before = xfer::set_mesh_maker(stand_in);
    dir.write("two.xfr", kTwoVariables);
  }
  void TearDown() override {
    xfer::set_mesh_maker(before);
    SectionTest::TearDown();
  }
  xfer::mesh_maker before = nullptr;
};

TEST_F(TransferStatements, EachNameStandsForTheFilesVariableInItsPlace) {
  read("DEFINITIONS\n  TRANSFER('two.xfr', a, b)\nEND");
  ASSERT_EQ(rec->transfers.length(), 1);
  const xfer& x = rec->transfers(1);
  EXPECT_EQ(x.nnames, 2);
  EXPECT_EQ(x.meshwanted, 0);
  EXPECT_EQ(std::string(x.filename.c_str()), dir.path() + "/two.xfr");  // found beside the script
  // A name's node holds two numbers: ivalue is the transfer's place in rec->transfers, counted
  // from 1, and child1_word the variable's place in the file. So a refers to transfer 1, variable
  // 1 and b to transfer 1, variable 2, whatever the file calls them.
  for (int j : {1, 2}) {
    const tree* t = param(j == 1 ? "A" : "B")->global;
    ASSERT_EQ(t->op, xferval);
    EXPECT_EQ(t->ivalue, 1);
    EXPECT_EQ(t->child1_word, j);
  }
  // A plain TRANSFER reads values without claiming the mesh, so no mesh transfer is recorded.
  EXPECT_EQ(rec->mesh_xfer, nullptr);
}

TEST_F(TransferStatements, ErrorsStandWhereTheyAre) {
  script_error e = error_of("DEFINITIONS\n  TRANSFER('two.xfr', a, b,\n    c)\nEND");
  EXPECT_EQ(e.text, "No Data For This Name");
  EXPECT_EQ(e.line, 3);

  // A second mesh transfer conflicts even when it names the same file as the first.
  e = error_of("DEFINITIONS\n  TRANSFERMESH('two.xfr', a)\n  TRANSFERMESH('two.xfr', b)\nEND");
  EXPECT_EQ(e.text, "Conflicting Mesh Transfers");
  EXPECT_EQ(e.line, 3);

  e = error_of("DEFINITIONS\n\n  TRANSFER('none.xfr', a)\nEND");
  EXPECT_EQ(e.text, "Missing Transfer File");
  EXPECT_EQ(e.line, 3);

  e = error_of("DEFINITIONS\n  TRANSFER(two, a)\nEND");
  EXPECT_EQ(e.text, "File Name Expected");
  EXPECT_EQ(e.line, 2);

  // Just the heading line is exchanged: the text after the first newline is kept. The different
  // outcomes below therefore depend on the version in the heading and on the statement, since a
  // plain TRANSFER still reads this file.
  dir.write("old.xfr", "Morvane v301 Transfer File\n" + kTwoVariables.substr(kTwoVariables.find('\n') + 1));
  read("DEFINITIONS\n  TRANSFER('old.xfr', a)\nEND");
  e = error_of("DEFINITIONS\n  TRANSFERMESHTIME('old.xfr', a)\nEND");
  EXPECT_EQ(e.text, "Transfer File written without mesh data");
  EXPECT_EQ(e.line, 1);  // in the TRANSFER file
}

// Mended fault: a folder stopped the run with a system error and no place, and a
// device was read for ever (/dev/zero) or waited for a writer (a pipe).
TEST_F(TransferStatements, AFolderOrADeviceIsRefusedAtTheFilesName) {
  std::filesystem::create_directory(dir.path() + "/data.xfr");
  const struct {
    std::string file, text;
  } rows[] = {{"/dev/zero", "Transfer File is not a regular file\n/dev/zero"},
              {dir.path() + "/data.xfr", "Transfer File is a folder\n" + dir.path() + "/data.xfr"}};
  for (const auto& r : rows)
    for (const char* statement : {"TRANSFER", "TRANSFERMESH"}) {
      script_error e = error_of("DEFINITIONS\n  " + std::string(statement) + "('" + r.file + "', a)\nEND");
      EXPECT_EQ(e.text, r.text) << statement;
      EXPECT_EQ(e.line, 2) << statement;
      // The column is the one just after the closing quote. Two blanks, the statement, a
      // parenthesis and a quote, the file name and its closing quote make size + size + 5, and one
      // more is the comma. For TRANSFER and /dev/zero that is 8 + 9 + 6 = 23.
      EXPECT_EQ(e.column, static_cast<int>(std::string(statement).size() + r.file.size()) + 6) << statement;
    }
}

TEST_F(TransferStatements, OnlyAMeshTransferTakesTheTime) {
  // TIME and DELTAT are inserted between the DOF line and the variables, and the rest is taken
  // over from kTwoVariables unchanged.
  dir.write("timed.xfr", "Morvane v600 Transfer File\nline\n 1 DIMENSIONS\nx\n 1 BASIS\n 2 DOF\nTIME = 0.05\n"
                         "DELTAT = 0.001\n" + kTwoVariables.substr(kTwoVariables.find(" 2 VARIABLES")));
  read("DEFINITIONS\n  TRANSFERMESHTIME('timed.xfr', a)\n  TRANSFER('timed.xfr', b)\nEND");
  ASSERT_EQ(rec->transfers.length(), 2);
  EXPECT_EQ(rec->mesh_xfer, &rec->transfers(1));
  EXPECT_EQ(rec->transfers(1).timegiven, 1);
  EXPECT_EQ(rec->transfers(1).time, 0.05);
  EXPECT_EQ(rec->transfers(1).meshrec, &rec->mesh_transfer);
  EXPECT_EQ(rec->mesh_transfer.maxnode, 2);
  // Both transfers read the time 0.05 from the file, but only the mesh transfer is marked as
  // giving it to the run.
  EXPECT_EQ(rec->transfers(2).timegiven, 0);
  EXPECT_EQ(rec->transfers(2).time, 0.05);
}

}  // namespace
