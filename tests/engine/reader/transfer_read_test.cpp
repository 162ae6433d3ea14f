// The TRANSFER reader on small hand-written files: what it keeps, the header forms,
// each malformed input with its message and place, and corrupted files that must end
// in one of the reader's errors.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "baselib/runtime/threadrec.h"
#include "transfer_fixture.h"

namespace {

// Two unit squares side by side, one material each, split into two triangles; the
// interface nodes (ids 2 and 3) are written once per material.
const std::string kPlates =
    "{ Morvane export header\n  lines }\n"
    "Morvane v600 Transfer File\n"
    "Two plates\n"
    " 2 DIMENSIONS\nx\ny\n"
    " 4 BASIS\n 3 DOF\n"
    "TIME = 1234.56789012\nDELTAT = 0.001\n"
    " 2 VARIABLES\nu\n\"k + 1\" = 3.5 \n"
    " 1 JOINTS\n 1 0 1 0 1\n"
    " 1 EDGES\n 1 1 1 2 0 0 0 1 0 0 \"bottom\"\n"
    " 2 REGIONS\n 1 1 1 1 1 \"left\"\n 2 2 1 2 1 \"right\"\n"
    " 4 NODES\n"
    "0 0 0 : 1 1 1 0\n1 0 1 : 2 1 2 0\n1 1 3 : 3 2 3 0\n0 1 2 : 4 0 0 0\n"
    " 2 CELLS\n"
    " 4 1 2 3 : 1 1 1 0 0 1\n 4 1 3 4 : 2 1 1 0 2 0\n"
    " 4 NODES\n"
    "1 0 1 : 2 1 2 0\n2 0 2 : 5 0 0 0\n2 1 4 : 6 0 0 0\n1 1 3 : 3 2 3 0\n"
    " 2 CELLS\n"
    " 4 1 2 3 : 3 2 2 0 0 0\n 4 1 3 4 : 4 2 2 0 0 0\n"
    " 0 NODES\n";

// Two line cells of one material.
const std::string kLine =
    "Morvane v600 Transfer File\n"
    "line\n"
    " 1 DIMENSIONS\nx\n"
    " 1 BASIS\n 2 DOF\n"
    " 2 VARIABLES\nu\n\"u/2\"\n"
    " 3 NODES\n"
    "0 0 0 : 1 1 1 0\n0.5 1 0.5 : 2 0 0 0\n1 2 1 : 3 1 2 0\n"
    " 2 CELLS\n"
    " 1 1 2 : 1 1 1 1 0\n 1 2 3 : 2 1 1 0 2\n"
    " 0 NODES\n";

// One tetrahedron.
const std::string kTet =
    "Morvane v600 Transfer File\n"
    "tet\n"
    " 3 DIMENSIONS\nx\ny\nz\n"
    " 8 BASIS\n 4 DOF\n"
    " 1 VARIABLES\nu\n"
    " 1 REGIONS\n 1 1 1 1 1 \"\"\n"
    " 4 NODES\n"
    "0 0 0 0 : 1 1 1 0\n1 0 0 1 : 2 1 2 0\n0 1 0 2 : 3 1 3 0\n0 0 1 3 : 4 1 4 0\n"
    " 1 CELLS\n"
    " 8 1 2 3 4 : 1 1 1 1 2 3 4\n"
    " 0 NODES\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

const std::string kInvalid = "Invalid Transfer File 't.xfr'";

TEST_F(TransferFiles, TwoMaterialsComeBackWithTheirOwnNodesAndLinkedCells) {
  read_result r = read(kPlates, true, true);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(x->version, 6);
  EXPECT_EQ(x->ndims, 2);
  EXPECT_DOUBLE_EQ(x->time, 1234.56789012);
  EXPECT_DOUBLE_EQ(x->deltat, 0.001);
  EXPECT_EQ(x->timegiven, 1);
  EXPECT_EQ(x->deltatgiven, 1);
  coremesh& g = mesh();
  EXPECT_EQ(g.basis, tri3);
  ASSERT_EQ(g.NODES, 8);
  ASSERT_EQ(g.NCELLS, 4);
  // u = x + 2y at every node; the constant has one value and no column.
  ASSERT_EQ(x->variables(), 2);
  EXPECT_EQ(x->varnodal[1], 1);
  EXPECT_EQ(x->varnodal[2], 0);
  ASSERT_EQ(x->varvalues[2].length(), 1);
  EXPECT_EQ(x->varvalues[2][1], 3.5);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(x->varvalues[1][n], g.POS[n].x + 2 * g.POS[n].y) << n;
  // The second block's indices start again at 1: its first node is node 5.
  EXPECT_EQ(g.NODIX(3, 1), 5);
  EXPECT_EQ(g.NODIX(4, 3), 8);
  EXPECT_EQ(g.KINDEX[6], 0);
  EXPECT_EQ(g.NODEKIND[3], 2);
  EXPECT_EQ(g.KINDEX[3], 3);
  EXPECT_EQ(m->maxnode, 6);
  EXPECT_EQ(m->maxcell, 4);
  EXPECT_EQ(m->nodeids[5], 2);
  EXPECT_EQ(m->cellids[3], 3);
  EXPECT_EQ(g.CELLREG[3], 2);
  EXPECT_EQ(g.CELLMAT[3], 2);
  EXPECT_EQ(g.BDID(1, 3), 1);
  EXPECT_EQ(g.BDID(2, 2), 2);
  // Neighbours inside a material and across the interface, both ways.
  EXPECT_GT(g.nabor_index(1, 2), 0);
  EXPECT_GT(g.nabor_index(3, 4), 0);
  EXPECT_EQ(g.NABOR(1, 1), 4);
  EXPECT_EQ(g.NABOR(4, 2), 1);
  // Domain rows as written.
  ASSERT_EQ(x->xjoints.length(), 1);
  EXPECT_EQ(x->xjoints[1][4], 1);
  ASSERT_EQ(x->xedges.length(), 1);
  EXPECT_EQ(x->xedges[1][3], 2);
  EXPECT_EQ(x->edgenames[1], "bottom");
  ASSERT_EQ(x->xregions.length(), 2);
  EXPECT_EQ(x->xregions[2][4], 2);
  EXPECT_EQ(x->regionnames[2], "right");
  EXPECT_EQ(x->xperiodic, 0);
  EXPECT_EQ(x->images.length(), 0);
}

TEST_F(TransferFiles, WithoutTheMeshTheCellsTakeTheirBlockAndTimesAreOnlyStored) {
  read_result r = read(kPlates);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_DOUBLE_EQ(x->time, 1234.56789012);
  EXPECT_EQ(x->timegiven, 0);
  EXPECT_EQ(x->deltatgiven, 0);
  EXPECT_EQ(mesh().CELLREG[3], 2);
  EXPECT_EQ(mesh().KINDEX[5], 2);  // a node's KINDEX is its block
  EXPECT_EQ(m->cellids.length(), 0);
  EXPECT_EQ(mesh().NABOR(1, 1), 4);
}

TEST_F(TransferFiles, HeaderForms) {
  // No version word: version 0, which carries no mesh data.
  std::string v0 = replaced(kLine, " v600 Transfer File", "");
  read_result r = read(v0);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(x->version, 0);
  EXPECT_EQ(mesh().NODES, 3);
  EXPECT_EQ(read(v0, true).message, "Transfer File written without mesh data");

  std::string v301 = replaced(kLine, "v600", "v301");
  EXPECT_TRUE(read(v301).ok);
  EXPECT_EQ(x->version, 3);
  r = read(v301, true);
  EXPECT_EQ(r.message, "Transfer File written without mesh data");
  EXPECT_EQ(r.line, 1);

  r = read(replaced(kLine, "v600", "v700"));
  EXPECT_EQ(r.message, kInvalid);
  r = read(replaced(kLine, "Morvane", "morvane"));
  EXPECT_EQ(r.message, kInvalid);
}

TEST_F(TransferFiles, MalformedFilesNameTheirFaultAndPlace) {
  struct fault {
    const char* from;
    const char* to;
    bool mesh;
    std::string message;
    int line;
  } cases[] = {
      {" 1 BASIS", " 4 BASIS", false, kInvalid, 5},       // a 2-D basis in a 1-D file
      {" 1 BASIS", " 99 BASIS", false, kInvalid, 5},      // no such basis
      {" 2 DOF", " 3 DOF", false, kInvalid, 6},           // not the basis's node count
      {"x\n 1 BASIS", "3\n 1 BASIS", false, kInvalid, 4},  // a coordinate name that is no name
      {"1 1 2 : 1", "1 1 4 : 1", false, kInvalid, 15},    // node index outside the block
      {"1 1 2 : 1", "1 1 1 : 1", false, kInvalid, 15},    // a cell naming one node twice
      {"1 1 2 : 1", "7 1 2 : 1", false, kInvalid, 15},    // an unknown geometric basis
      {": 2 0 0 0", ": 1 0 0 0", false, kInvalid, 14},    // an id twice in a block
      {": 2 0 0 0", ": 0 0 0 0", false, kInvalid, 12},    // an id below 1
      {" 2 CELLS", " 2 CELL", false, kInvalid, 14},       // the heading due is CELLS
      {" 3 NODES", " 3 CELLS", false, kInvalid, 10},      // the heading due is NODES
      {" 0 NODES\n", "", false, "Bad Transfer Item", 16},  // the file ends early
      {" 3 NODES", " 2000000000 NODES", false, "Bad Transfer Item", 14},
      {"1 2 1 :", "1 2 x1 :", false, "Bad Transfer Item", 13},
      {"0 0 0 : 1 1 1 0", "0 0 0", true, "No Mesh Data in Transfer File", 3},
      {"0 0 0 : 1 1 1 0", "0 0 0 : 1 3 1 0", true, "Bad Transfer Item", 11},  // a face node in a line
      {": 2 1 1 0 2", "", true, "No Mesh Data in Mesh Transfer File", 3},
      {": 2 1 1 0 2", ": 2 1 1 0 x", true, "Bad Transfer Item", 16},
  };
  for (const fault& c : cases) {
    read_result r = read(replaced(kLine, c.from, c.to), c.mesh);
    EXPECT_EQ(r.message, c.message) << c.from << " -> " << c.to;
    EXPECT_EQ(r.line, c.line) << c.from << " -> " << c.to;
  }
  // The file-name position (line 3, column 9 here) carries the mesh-data faults.
  read_result r = read(replaced(kLine, "0 0 0 : 1 1 1 0", "0 0 0"), true);
  EXPECT_EQ(r.column, 9);
}

// A cell whose corners turn the wrong way or lie flat is reported on its own line: read
// as it stands it would cover ground twice and tangle every solve on it.
TEST_F(TransferFiles, ACellTurnedOverOrFlatIsReportedAtItsLine) {
  struct turned {
    const std::string* file;
    const char* from;
    const char* to;
    int line;
  };
  const turned cases[] = {
      {&kPlates, " 4 1 2 3 : 1", " 4 1 3 2 : 1", 28},      // clockwise
      {&kPlates, "1 1 3 : 3 2 3 0", "2 0 3 : 3 2 3 0", 28},  // three corners on one line
      {&kTet, " 8 1 2 3 4 :", " 8 2 1 3 4 :", 19},         // turned inside out
      {&kTet, "0 0 1 3 : 4", "1 1 0 3 : 4", 19},           // four corners in one plane
  };
  for (bool mesh_wanted : {false, true})
    for (const turned& c : cases) {
      read_result r = read(replaced(*c.file, c.from, c.to), mesh_wanted);
      EXPECT_EQ(r.message, kInvalid) << c.from << " -> " << c.to;
      EXPECT_EQ(r.line, c.line) << c.from << " -> " << c.to;
    }
}

// A node farther off than any script may place a point overflows the squared distances
// of the mesh: a mesh taken over with one was refined without end, the run never came
// back. Such a coordinate is refused where it stands in the file.
TEST_F(TransferFiles, ANodeTooFarOffForTheMeshIsRefusedAtItsPlace) {
  struct refused {
    const std::string* file;
    const char* from;
    const char* to;
    const char* message;
    int line, column;
  };
  const refused cases[] = {
      {&kLine, "0.5 1 0.5 : 2", "-1e200 1 0.5 : 2", "Coordinate -1e+200 is out of range: at most 1e+150 in size", 12,
       7},
      {&kLine, "0.5 1 0.5 : 2", "1e400 1 0.5 : 2", "Coordinate 1e+299 is out of range: at most 1e+150 in size", 12,
       6},
      {&kPlates, "2 1 4 : 6", "2 1.5e151 4 : 6", "Coordinate 1.5e+151 is out of range: at most 1e+150 in size", 33,
       10},
      {&kTet, "0 0 1 3 : 4", "0 0 99999999999e299 3 : 4", "Coordinate 1e+299 is out of range: at most 1e+150 in size", 17,
       20},
  };
  for (bool mesh_wanted : {false, true})
    for (const refused& c : cases) {
      read_result r = read(replaced(*c.file, c.from, c.to), mesh_wanted);
      EXPECT_EQ(r.message, c.message) << c.from << " -> " << c.to;
      EXPECT_EQ(r.line, c.line) << c.from << " -> " << c.to;
      EXPECT_EQ(r.column, c.column) << c.from << " -> " << c.to;
    }
  // The largest coordinate a script may give is still read.
  EXPECT_TRUE(read(replaced(kLine, "1 2 1 : 3", "1e150 2 1 : 3")).ok);
}

TEST_F(TransferFiles, AHugeCountTakesNoMoreStorageThanTheItemsRead) {
  int64_t before = thread_record()->allocated_bytes;
  read_result r = read(replaced(kLine, " 3 NODES", " 2000000000 NODES"));
  EXPECT_EQ(r.message, "Bad Transfer Item");
  EXPECT_LT(thread_record()->allocated_bytes - before, 1 << 20);
  before = thread_record()->allocated_bytes;
  r = read(replaced(kLine, ": 2 0 0 0", ": 2000000000 0 0 0"));
  EXPECT_TRUE(r.ok) << r.message;  // a large id is kept as it is, not made room for
  EXPECT_LT(thread_record()->allocated_bytes - before, 1 << 20);
}

// Every truncation and a few thousand seeded edits of each small file end either in a
// good read or in one of the reader's own errors.
TEST_F(TransferFiles, CorruptedFilesEndInTheReadersErrors) {
  const std::set<std::string> known = {kInvalid, "Bad Transfer Item", "Transfer File written without mesh data",
                                       "No Mesh Data in Transfer File", "No Mesh Data in Mesh Transfer File"};
  std::mt19937 random(20261217);
  const char* const kEdits[] = {"0", "1", "9", "-", " ", "\n", ":", "=", "x", "\"", "{", "99999999999",
                                "2147483648", "NODES", "CELLS", "1e308", "0.5"};
  int reads = 0;
  for (const std::string* text : {&kLine, &kPlates, &kTet}) {
    for (bool mesh_wanted : {false, true}) {
      for (size_t cut = 0; cut < text->size(); ++cut) {
        read_result r = read(text->substr(0, cut), mesh_wanted);
        ++reads;
        if (!r.ok) {
          EXPECT_TRUE(known.count(r.message)) << r.message << " at cut " << cut;
        }
      }
      for (int k = 0; k < 400; ++k) {
        std::string t = *text;
        for (int e = 0, n = 1 + static_cast<int>(random() % 3); e < n; ++e) {
          size_t at = random() % t.size();
          size_t len = random() % 4;
          t.replace(at, std::min(len, t.size() - at), kEdits[random() % std::size(kEdits)]);
        }
        read_result r = read(t, mesh_wanted);
        ++reads;
        if (!r.ok) {
          EXPECT_TRUE(known.count(r.message) || r.message.rfind("Coordinate ", 0) == 0) << r.message << " in\n" << t;
        }
      }
    }
  }
  EXPECT_GT(reads, 3000);
}

}  // namespace
