// The mesh check: one broken mesh per report, each giving exactly its "EEK!" text, the
// title of its GRID REPORT and the position of its tangled-mesh report; the boundary-id
// report; and the GRID REPORT itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "baselib/runtime/program.h"
#include "baselib/runtime/trace.h"
#include "engine/expr/mrvntls.h"
#include "engine/record/pderec.h"
#include "support/capture_log.h"
#include "support/mesh_builders.h"
#include "support/problem_stand_ins.h"
#include "support/recording_frontend.h"
#include "support/recording_mesh.h"
#include "support/test_source.h"

using testing::HasSubstr;

namespace {

// One row is one mesh fault and everything its report must show. Both parameterised tests run the
// same rows, each building its own fresh mesh, so a row keeps no state between them.
struct broken_case {
  const char* name;
  int basis;
  int flags;
  std::function<void(recording_mesh&)> build;
  // A "%d" stands for a number the row does not fix; fill_in reads the actual line from the log,
  // and text after the first "%d" is then not compared. A trailing newline belongs to the message
  // itself and must be kept.
  std::string eek;       // the report's message ("" when the check stays silent)
  const char* title;     // of its GRID REPORT
  bool chain;            // the call chain follows the first "EEK!" line
  // An empty string leaves the position unchecked.
  std::string where;     // the tangled report's position
};

// The rows rely on this grid's numbering: eight triangles and nine nodes on the unit square, with
// node 5 at the centre (0.5,0.5) and the next new node being 10.
void grid(recording_mesh& m) { meshes::tri_grid(m, 2, 2); }

// A tet4 cube of six cells.
void cube(recording_mesh& m) { meshes::tet_grid(m, 1, 1, 1); }

// Rows with flags 0 cover tests that run without any optional flag. The others name the flag they
// need, or pass 127 to show which fault is reported first or that nothing is.
const broken_case kCases[] = {
    {"neighbour that does not link back, and a degenerate cell", tri3, 127,
     [](recording_mesh& m) {
       grid(m);
       m.NABOR(1, 1) = 6;
       // Three nodes on one line give a cell of zero area. The bad link must still be the only
       // report, since a single pause is expected.
       m.new_tri(m.new_node(3.0, 0.0, 0), m.new_node(4.0, 0.0, 0), m.new_node(5.0, 0.0, 0), 1);
     },
     "Cell 1 Nabor 6 Nonreciprocal!", "BAD NABOR", true, "(0.333333,0.166667)"},
    {"inverted tetrahedron", tet4, 127,
     [](recording_mesh& m) {
       cube(m);
       // Exchanging two vertices of a tetrahedron flips the sign of its volume and leaves its
       // shape and place alone.
       std::swap(m.NODIX(2, 1), m.NODIX(2, 2));
     },
     "Cell 2 Is Inverted!", "BAD AREA", false, "(0.75,0.25,0.5)"},
    {"two triangles sharing one node listed as neighbours", tri3, check_shared_sides,
     [](recording_mesh& m) {
       int a = m.new_node(0.0, 0.0, 0), b = m.new_node(1.0, 0.0, 0), c = m.new_node(0.0, 1.0, 0);
       int d = m.new_node(-1.0, 0.0, 0), e = m.new_node(0.0, -1.0, 0);
       m.new_tri(a, b, c, 1);
       m.new_tri(a, d, e, 1);
       // The links name each other, so a test of reciprocity alone would pass; the fault is that
       // the cells share node a and no side. The expected position is the mean of cell 1's
       // corners: (0+1+0)/3 and (0+0+1)/3.
       m.NABOR(1, 1) = 2;
       m.NABOR(2, 1) = 1;
     },
     "Cell 1 Nabor 2 Nonreciprocal!", "BAD NABOR", true, "(0.333333,0.333333)"},
    {"a midside node at 0.4 of its side", tri6, check_spacing,
     [](recording_mesh& m) {
       grid(m);
       meshes::raise(m, tri6);
       int n = m.NODIX(3, 6);
       const dpoint3 &a = m.POS[m.NODIX(3, 1)], &b = m.POS[m.NODIX(3, 2)];
       // Node 6 of the row belongs to the side between vertices 1 and 2. That side is 0.5 long, so
       // 0.4 of it gives the "DIST 0.2 FRAC 0.4" looked for in expect_its_report.
       m.POS[n] = a + 0.4 * (b - a);
     },
     "Cell 3 Node (%d,%d) Segment is Unbalanced!", "SKEWED NODE", false, ""},
    {"a midside node at 0.4995 of its side", tri6, check_spacing,
     [](recording_mesh& m) {
       grid(m);
       meshes::raise(m, tri6);
       int n = m.NODIX(3, 6);
       const dpoint3 &a = m.POS[m.NODIX(3, 1)], &b = m.POS[m.NODIX(3, 2)];
       // Only 0.0005 of the side away from its middle, which is within the tolerance, so this row
       // guards against false alarms.
       m.POS[n] = a + 0.4995 * (b - a);
     },
     "", "", false, ""},
    {"a cell row with an empty position", tri3, 0,
     [](recording_mesh& m) {
       grid(m);
       m.NODIX(4, 2) = 0;
     },
     "Cell 4 Vertex 0 Nonreciprocal!", "BAD NODIX", true, "(0,0)"},
    {"a node whose list lacks its cell", tri3, 0,
     [](recording_mesh& m) {
       grid(m);
       // NODIX still names the node, so only the way back from node to cell is lost.
       m.remove_nodecell(m.NODIX(5, 3), 5);
     },
     "Cell 5 Vertex %d Nonreciprocal!", "BAD NODIX", true, ""},
    {"a node listing a deleted cell", tri3, 0,
     [](recording_mesh& m) {
       grid(m);
       m.CELLFLAGS[8] = 0;
       // The neighbours let go of cell 8 first, which leaves the stale entries in the node lists
       // as the only trace of it.
       for (int k = 1; k <= 3; ++k) m.replace_nabor(m.NABOR(8, k), 8, 0);
     },
     "Node %d Cell 8 Nonreciprocal!\n", "BAD NODECELL", true, ""},
    {"a cell listed twice", tri3, 0,
     [](recording_mesh& m) {
       grid(m);
       m.NODECELLS[5].push(m.NODECELLS[5][1]);
     },
     "Node 5 Cell %d Listed Twice!\n", "DUPLICATE NODECELL", true, "(0.5,0.5)"},
    {"two nodes at one place", tri3, check_duplicates,
     [](recording_mesh& m) {
       grid(m);
       // The new node is in no cell and lies 1e-9 above node 5, so the duplicate must be found by
       // position and not through the cells.
       m.new_node(0.5, 0.5 + 1e-9, 0);
       m.find_bounds();
     },
     "Node 5 Duplicates Node 10!", "DUPLICATE NODE", false, "(0.5,0.5)"},
    {"a side whose neighbour is not linked", tri3, check_sides,
     [](recording_mesh& m) {
       grid(m);
       int k = m.NABOR(1, 1) > 0 ? 1 : (m.NABOR(1, 2) > 0 ? 2 : 3);
       int e = m.NABOR(1, k);
       m.NABOR(1, k) = 0;
       // Both cells drop the link, so nothing is one-sided any more; only a search for cells with
       // a common side can find it. The neighbour's number was saved in e before the entry was
       // cleared.
       m.replace_nabor(e, 1, 0);
     },
     "Cell 1 Nabor %d Nonreciprocal!", "BAD NABOR", true, "(0.333333,0.166667)"},
    {"a tetrahedron's face whose neighbour is not linked", tet4, check_sides,
     [](recording_mesh& m) {
       cube(m);
       int k = 1;
       while (m.NABOR(1, k) <= 0) ++k;
       int e = m.NABOR(1, k);
       m.NABOR(1, k) = 0;
       m.replace_nabor(e, 1, 0);
     },
     "Cell 1 Nabor %d Nonreciprocal!", "BAD NABOR", true, ""},
    {"clockwise triangles and periodic links", tri3, 127,
     [](recording_mesh& m) {
       grid(m);
       for (int c = 1; c <= m.NCELLS; ++c) {
         // Exchanging two vertices turns the triangle clockwise. The neighbour and boundary-id
         // columns are exchanged with them so that each entry stays with its own side.
         std::swap(m.NODIX(c, 2), m.NODIX(c, 3));
         std::swap(m.NABOR(c, 2), m.NABOR(c, 3));
         std::swap(m.BDID(c, 2), m.BDID(c, 3));
       }
       int a = 0, ka = 0, b = 0, kb = 0;
       for (int c = 1; c <= m.NCELLS; ++c)
         for (int k = 1; k <= 3; ++k) {
           if (m.BDID(c, k) == 4 && !a) a = c, ka = k;
           if (m.BDID(c, k) == 2 && !b) b = c, kb = k;
         }
       // A negative neighbour is a periodic link. The two sides name each other, so the check must
       // accept them, as it must the clockwise cells.
       m.NABOR(a, ka) = -b;
       m.NABOR(b, kb) = -a;
     },
     "", "", false, ""},
};

class Check : public ::testing::TestWithParam<broken_case> {
 protected:
  void SetUp() override { meshes::startup_tables(); }
};

// The one text a "%d" of the case stands for, read from the report.
std::string fill_in(const std::string& pattern, const std::string& log) {
  if (pattern.find("%d") == std::string::npos) return pattern;
  std::string head = pattern.substr(0, pattern.find("%d"));
  // The search uses the text before the first "%d". If it is not in the log the pattern comes back
  // unchanged, and the comparison in the caller fails visibly.
  size_t at = log.find("EEK! " + head);
  if (at == std::string::npos) return pattern;
  size_t end = log.find('\n', at);
  // The 5 skips "EEK! ", so the result can be compared with the pause text, which does not carry
  // that prefix.
  std::string line = log.substr(at + 5, end - at - 5);
  return pattern.back() == '\n' ? line + "\n" : line;
}

}  // namespace

namespace {

// A mesh whose check has its screen shared among three threads.
class sharing_mesh : public recording_mesh {
 public:
  using recording_mesh::recording_mesh;
  bool share_ranges(int n, range_job job, void* data) override {
    std::vector<std::thread> threads;
    // Ranges are 1-based with both ends included, and together cover 1 to n once: n = 8 gives 1-2,
    // 3-5 and 6-8. For n below 3 some are empty, with the last index below the first, as 1-0.
    for (int k = 0; k < 3; ++k) threads.emplace_back([=] { job(data, k * n / 3 + 1, (k + 1) * n / 3); });
    // Joining before the return keeps the caller's data alive for as long as a thread may use it.
    for (std::thread& t : threads) t.join();
    ++shares;
    return true;
  }
  int shares = 0;
};

void expect_its_report(const broken_case& c, recording_mesh& m) {
  c.build(m);
  CaptureLog log;
  {
    // This name is what the call chain is recognised by in the log, so the check has to run inside
    // the block.
    TRACE("checker::run");
    m.check_mesh(c.basis, c.flags);
  }
  std::string text = log.text();
  if (c.eek.empty()) {
    EXPECT_TRUE(m.pauses.empty()) << m.pauses[0];
    EXPECT_EQ(text.find("EEK!"), std::string::npos);
    return;
  }
  std::string eek = fill_in(c.eek, text);
  ASSERT_EQ(m.pauses.size(), 1u) << text.substr(0, 400);
  const std::string& pause = m.pauses[0];
  std::string tangled = "Mesh is tangled near ";
  // Searching backwards from position 0 can match only at the start, so this tests that the pause
  // begins with the message and the tangled-mesh line.
  EXPECT_EQ(pause.rfind(eek + "\n" + tangled, 0), 0u) << pause;
  if (!c.where.empty()) {
    EXPECT_EQ(pause.substr(pause.find(tangled) + tangled.size()), c.where + "!");
  }
  // "EEK!" before and after the GRID REPORT of the title; the chain only where marked.
  std::string first = "EEK! " + eek + "\n";
  size_t at = text.find(first);
  ASSERT_NE(at, std::string::npos) << text.substr(0, 300);
  // The search starts at the first "EEK!" line, which makes the order part of the test: message,
  // optional chain, report, then the message again.
  size_t report = text.find(" " + std::string(c.title) + "  GRID REPORT", at);
  ASSERT_NE(report, std::string::npos);
  std::string between = text.substr(at + first.size(), report - at - first.size());
  EXPECT_EQ(between.find("<-checker::run") != std::string::npos, c.chain) << between;
  EXPECT_NE(text.find(first, report), std::string::npos);
  EXPECT_NE(text.find(pause + "\n", report), std::string::npos);
  EXPECT_EQ(m.reports_on, 0);
  if (std::string(c.title) == "BAD AREA") {
    EXPECT_THAT(text, HasSubstr("SHOW_DBCELL 2 Cell 2 Is Inverted!\n"));
  }
  if (std::string(c.title) == "SKEWED NODE") {
    EXPECT_THAT(text, HasSubstr(" DIST 0.2 FRAC 0.4\n"));
  }
}

}  // namespace

TEST_P(Check, ABrokenMeshGivesExactlyItsReport) {
  // The tri6 rows start from a tri3 mesh too, because their builders lay a linear grid and raise
  // it afterwards.
  recording_mesh m(GetParam().basis == tet4 ? tet4 : tri3);
  expect_its_report(GetParam(), m);
}

// The tests that read the mesh only are screened on other threads first: the same reports.
TEST_P(Check, TheSameReportWhenOtherThreadsScreenTheMesh) {
  sharing_mesh m(GetParam().basis == tet4 ? tet4 : tri3);
  expect_its_report(GetParam(), m);
  // The work is handed out exactly once per check, for silent rows and rows with flags 0 as well.
  EXPECT_EQ(m.shares, 1);
}

INSTANTIATE_TEST_SUITE_P(Meshes, Check, ::testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<broken_case>& info) {
                           // Test names may not hold spaces or punctuation, so only letters and
                           // digits are kept. Row names must still differ after that: 0.4 and
                           // 0.4995 become 04 and 04995.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

namespace {

class BoundaryIds : public ::testing::Test {
 protected:
  void SetUp() override {
    meshes::startup_tables();
    meshes::tri_grid(m, 2, 2);
    m.BDID(1, m.BDID(1, 1) ? 1 : (m.BDID(1, 2) ? 2 : 3)) = 0;  // a boundary side without an id
    // And two neighbours that disagree on their shared side's id.
    int k = m.NABOR(4, 1) > 0 ? 1 : 2;
    // Only cell 4's side of the pair changes. The report's count of 3 is cell 1 with its missing
    // id, plus cell 4 and the neighbour it now disagrees with.
    m.BDID(4, k) = 9;
  }
  void run(bool batch) {
    rec = std::make_unique<pderec>(&owner, bstring("probe"), bstring("."), 1, batch);
    engine = mrvnTLS::of_thread();
    engine->bind(rec.get());
    m.check_mesh(tri3, check_bdids);
    // The engine must let go of the record before the next run replaces it, or it would be left
    // pointing at a destroyed one.
    engine->bind(nullptr);
  }
  recording_mesh m{tri3};
  // Declared before rec, which holds its address, so that it is destroyed after it.
  test_owner owner;
  std::unique_ptr<pderec> rec;
  mrvnTLS* engine = nullptr;
  RecordingFrontend front;
  CaptureLog log;
};

const char* const kIdsReport = "3 Cells have Inconsistent Boundary Identifiers!\nBoundary Conditions may be mis-applied.";

}  // namespace

TEST_F(BoundaryIds, TheReportGoesToTheProblemLogAndPauses) {
  run(false);
  EXPECT_EQ(owner.log, std::string(" +0:00| ") + kIdsReport + "\n");
  ASSERT_EQ(front.messages.size(), 1u);
  EXPECT_EQ(front.messages[0].kind, "pause");
  EXPECT_EQ(front.messages[0].title, "probe");
  EXPECT_EQ(front.messages[0].text, kIdsReport);
  std::string text = log.text();
  EXPECT_THAT(text, HasSubstr(std::string(kIdsReport) + "\n"));
  // The listed cells and their nodes follow.
  EXPECT_THAT(text, HasSubstr("     1 |"));
  // This report pauses through the front end, not through the mesh's own pause that the broken
  // meshes use.
  EXPECT_TRUE(m.pauses.empty());
}

TEST_F(BoundaryIds, BatchAndSilentRunsOnlyLogIt) {
  run(true);
  EXPECT_EQ(owner.log, std::string(" +0:00| ") + kIdsReport + "\n");
  EXPECT_TRUE(front.messages.empty());
  // The option is global, so it is put back after the run to keep other tests unaffected.
  bool was = option_silent;
  option_silent = true;
  // Emptied so that the later check sees only what the silent run logged.
  owner.log.clear();
  run(false);
  option_silent = was;
  EXPECT_FALSE(owner.log.empty());
  EXPECT_TRUE(front.messages.empty());
}

TEST(GridReport, ASmallMeshWithDeadCellsMatchesTheStoredReport) {
  meshes::startup_tables();
  recording_mesh m(tri3);
  meshes::tri_grid(m, 2, 1, 2.0, 1.0);
  m.CELLMAT[2] = 3;
  m.remove_cell(3);
  // The 2 x 1 grid has six nodes, so this is node 7. No cell uses it, yet it is not counted as
  // dead below.
  m.new_node(5.0, 5.0, 7);
  m.NODEKIND[7] = edge_node;
  m.KINDEX[7] = 2;
  CaptureLog log;
  m.print(thread_out(), "TEST", 0);
  EXPECT_EQ(log.text(), read_test_source("engine/mesh/grid_report.txt"));
  EXPECT_EQ(m.dead_cells, 1);
  EXPECT_EQ(m.dead_nodes, 0);
  EXPECT_EQ(m.live_cells, 3);
  // Four triangles cover an area of 2 x 1, so each measures 0.5, and the three left after removing
  // cell 3 add up to 1.5.
  EXPECT_EQ(m.measure_total, 1.5);
}
