// The domain's record tables: growth, copies, release and byte accounting, and the log lines
// of loops, regions and faces.
#include <gtest/gtest.h>

#include <string>

#include "engine/domain/domain.h"
#include "support/capture_file.h"
#include "support/tree_build.h"

using tb::balance;

namespace {

// Makes 33 records through add and checks the table and the first record across the growth.
template <class Table, class Add>
void grows_from_32_to_64(Table& table, Add add) {
  add();
  // Records are numbered from 1, so the first sits in items[1]. Its address is kept here to
  // compare after the table has grown.
  auto* first = table.items[1];
  for (int i = 2; i <= 32; ++i) EXPECT_EQ(add(), i);
  EXPECT_EQ(table.capacity, 32);
  // The 32 slots are full at this point, so this add is the one that must grow the table; capacity
  // doubles while used goes up by one.
  EXPECT_EQ(add(), 33);
  EXPECT_EQ(table.capacity, 64);
  EXPECT_EQ(table.used, 33);
  // Growth may replace the array of pointers but must not move the records: code holding a pointer
  // or reference to a record across an add relies on this.
  EXPECT_EQ(table.items[1], first);
  for (int i = 1; i <= 33; ++i) EXPECT_EQ(table.items[i]->number, i);
  // The slots beyond the last record must be null after growth, not leftover memory, so 34 to 64
  // are checked one by one.
  for (int i = 34; i <= 64; ++i) EXPECT_EQ(table.items[i], nullptr);
}

TEST(DomainTables, The33rdRecordGrowsEachTableFrom32To64) {
  balance bytes;
  domain d(nullptr);
  {
    SCOPED_TRACE("joints");
    // The argument is read before the joint is added, so joint k gets x = k - 1. That puts x = 32
    // on joint 33 and shows that the values passed in still reach the right record after growth.
    grows_from_32_to_64(d.joints, [&] { return d.joints.new_joint(d.joints.used, 0.0); });
    EXPECT_EQ(d.joints(33).position.x, 32);
  }
  {
    SCOPED_TRACE("edges");
    // Each call names the same two end joints and still gets a record of its own; new_edge does
    // not look for an equal edge. A new edge's base list holds just its own number, hence 33 for
    // the last.
    grows_from_32_to_64(d.edges, [&] { return d.edges.new_edge(1, 2); });
    EXPECT_EQ(d.edges(33).base.length(), 1);
    EXPECT_EQ(d.edges(33).base[1], 33);
  }
  {
    SCOPED_TRACE("loops");
    grows_from_32_to_64(d.loops, [&] { return d.loops.new_loop(); });
  }
  {
    SCOPED_TRACE("regions");
    grows_from_32_to_64(d.regions, [&] { return d.regions.new_region(includereg, 0, 1); });
  }
  {
    SCOPED_TRACE("faces");
    grows_from_32_to_64(d.faces, [&] { return d.faces.new_face(surface_face); });
  }
}

TEST(DomainTables, BuildingAndReleasingAWholeDomainLeavesTheByteCounterWhereItWas) {
  // Declared before the domain is made and destroyed after it is deleted, so it spans each
  // allocation and release in between.
  balance bytes;
  auto* d = new domain(nullptr);
  int a = d->joints.add_joint(0, 0, d->bounds), b = d->joints.add_joint(1, 0, d->bounds);
  int c = d->joints.add_joint(1, 1, d->bounds);
  int l = d->loops.new_loop();
  d->loops.add_edge(l, d->edges.make_line_edge(d->joints, a, b, d->bounds));
  d->loops.add_edge(l, d->edges.make_arc_edge(d->joints, b, c, 0, 2, dpoint{}, 1, 0, d->bounds, textlocator{}));
  d->loops.add_edge(l, d->edges.make_line_edge(d->joints, c, a, d->bounds));
  // From here on the nested lists and trees inside the records are filled too, since a release
  // that freed just the records would otherwise go unnoticed.
  d->edges(1).feature_sizes.push(0.5);
  d->edges(1).edge_trees[0] = tb::num(2);
  int r = d->regions.new_region(includereg, 0, 1);
  d->regions(r).loops.push(l);
  d->regions(r).variable_flags.resize(3, -1);
  d->faces(d->faces.new_face(sidewall_face)).surface = tb::num(1);
  d->periodics.one_more();
  d->periodics(1).FromEdge.push(1);
  d->region_names.append("core");
  d->region_surfaces.push(tb::coord(3));
  d->edges.joinings(d->joints);
  d->bound_regions();
  d->surface_tree = tb::num(0);
  // Shows that the counter really saw the building. Without this a counter that never moved would
  // also end where it began.
  EXPECT_GT(bytes.change(), 0);
  delete d;
}

TEST(DomainTables, DomainVectorsCountTheirDomains) {
  balance bytes;
  domainvec v;
  for (int i = 1; i <= 33; ++i) EXPECT_EQ(v.new_domain(nullptr), i);
  EXPECT_EQ(v.capacity, 64);
  EXPECT_EQ(v[33]->problem, nullptr);
  EXPECT_EQ(v[33]->feature_induction, 2);
  // Each domain's joint table points back at its domain. The 33rd domain arrives with the growth
  // to 64, and the back pointer must still name the object that the vector holds.
  EXPECT_EQ(v[33]->joints.owner, v[33]);
  v.release();
  EXPECT_EQ(v.count, 0);
  EXPECT_EQ(v.capacity, 0);
}

TEST(DomainTables, CopiesTakeTheListedFieldsOnly) {
  balance bytes;
  domain source(nullptr), target(nullptr);
  // The source fields are given values that differ from those of a fresh record, so a field that
  // was copied can be told from one left at its default.
  int j = source.joints.new_joint(1, 2);
  jointrec& sj = source.joints(j);
  sj.name = "pin";
  sj.BCTAG = 4;
  sj.kind = fixpoint;
  sj.rimage = 3;
  sj.size = 0.5;
  sj.edges.push(9);
  int r = source.regions.new_region(voidreg, 5, 2);
  regionrec& sr = source.regions(r);
  sr.name = "hole";
  sr.void_flag = 1;
  sr.tag = 7;
  sr.loops.push(3);
  sr.variable_flags.resize(2, -1);
  sr.variable_flags.fill(1);
  int f = source.faces.new_face(sidewall_face);
  facerec& sf = source.faces(f);
  sf.surface = tb::num(1);
  sf.name = "wall";
  sf.region2d = 4;
  sf.loops.push(2);
  sf.curved = 1;
  int l = source.loops.new_loop();
  source.loops(l).name = "outer";
  source.loops.add_edge(l, -3);
  source.exclude_regions.push(r);
  source.feature_induction = 0;

  target.joints.new_joint(1, 2);  // a joint at the same place: the copy is still appended
  target.copy(source);
  EXPECT_EQ(target.feature_induction, 0);
  ASSERT_EQ(target.joints.used, 2);
  const jointrec& tj = target.joints(2);
  EXPECT_EQ(tj.BCTAG, 4);
  EXPECT_EQ(tj.kind, fixpoint);
  // The copy is joint 2 in the target, yet its base stays 1, as in the source: copying does not
  // renumber base to the new position.
  EXPECT_EQ(tj.base, 1);
  EXPECT_TRUE(tj.name.empty());
  EXPECT_EQ(tj.rimage, 0);
  EXPECT_EQ(tj.size, 0);
  EXPECT_EQ(tj.edges.length(), 0);
  const regionrec& tr = target.regions(1);
  EXPECT_EQ(tr.kind, voidreg);
  // Base 5 survives although the copy is region 1. The name and void_flag, set to "hole" and 1 in
  // the source, are not carried over, while the loop list and the variable flags are.
  EXPECT_EQ(tr.base, 5);
  EXPECT_EQ(tr.layer, 2);
  EXPECT_EQ(tr.tag, 7);
  EXPECT_TRUE(tr.name.empty());
  EXPECT_EQ(tr.void_flag, 0);
  EXPECT_EQ(tr.loops.length(), 1);
  EXPECT_EQ(tr.variable_flags.length(), 2);
  const facerec& tf = target.faces(1);
  EXPECT_EQ(tf.kind, sidewall_face);
  // The source face has a surface tree and the copy has none, so the two domains do not end up
  // pointing at one tree.
  EXPECT_EQ(tf.surface, nullptr);
  EXPECT_EQ(tf.gradient, nullptr);
  EXPECT_EQ(tf.name, "wall");
  EXPECT_EQ(tf.region2d, 0);
  EXPECT_EQ(tf.loops.length(), 0);
  EXPECT_EQ(tf.curved, 1);
  EXPECT_EQ(target.loops(1).name, "outer");
  // The edge number is copied with its sign and without a lookup; neither domain has an edge 3.
  EXPECT_EQ(target.loops(1).loop_edges[1], -3);
  EXPECT_EQ(target.exclude_regions.length(), 1);
}

TEST(Loops, EdgesAreKeptOncePerSignAndNamesMatchInAnyCase) {
  balance bytes;
  loopvec loops;
  int l = loops.new_loop();
  // add_edge returns the position in the loop's list: 4 goes to 1, 7 to 2, and a second 4 gives
  // back 1 without growing the list. Since -4 is the same edge run the other way, it counts as a
  // new entry at 3.
  EXPECT_EQ(loops.add_edge(l, 4), 1);
  EXPECT_EQ(loops.add_edge(l, 7), 2);
  EXPECT_EQ(loops.add_edge(l, 4), 1);
  EXPECT_EQ(loops.add_edge(l, -4), 3);
  // Zero cannot carry a direction, so it is refused with position 0 and the list keeps its three
  // entries.
  EXPECT_EQ(loops.add_edge(l, 0), 0);
  EXPECT_EQ(loops(l).loop_edges.length(), 3);
  loops.new_loop();
  int named = loops.new_loop();
  loops(named).name = "Outer";
  EXPECT_EQ(loops.find_name(bstring("OUTER")), named);
  EXPECT_EQ(loops.find_name(bstring("Outer2")), 0);
  EXPECT_EQ(loops.find_name(bstring("")), 0);  // unnamed loops never match
}

TEST(Loops, PrintBreaksTheEdgeListAfterEveryTenth) {
  balance bytes;
  loopvec loops;
  int ten = loops.new_loop(), eleven = loops.new_loop();
  for (int e = 1; e <= 10; ++e) loops.add_edge(ten, e);
  for (int e = 1; e <= 11; ++e) loops.add_edge(eleven, -e);
  loops(eleven).name = "rim";
  // Ten edges fill exactly one row, which must end in a single newline and not be followed by an
  // empty row. The eleventh edge in the next check starts a second row.
  EXPECT_EQ(capture_file([&](FILE* f) { loops(ten).print(f); }),
            "Loop    1 has   10 Edges\n    1    2    3    4    5    6    7    8    9   10\n");
  EXPECT_EQ(capture_file([&](FILE* f) { loops(eleven).print(f); }),
            "Loop    2 has   11 Edges, name=rim\n   -1   -2   -3   -4   -5   -6   -7   -8   -9  -10\n  -11\n");
}

TEST(Regions, NewRegionsTakeTheirBaseAndPrintTheirKind) {
  balance bytes;
  regionvec regions;
  EXPECT_EQ(regions.new_region(includereg, 0, 1), 1);
  EXPECT_EQ(regions(1).base, 1);
  // A base that is not positive is replaced by the region's own number: 0 became 1 above and -2
  // becomes 2 here. A positive base is kept as given.
  regions.new_region(excludereg, -2, 1);
  EXPECT_EQ(regions(2).base, 2);
  regions.new_region(featurereg, 3, 2);
  EXPECT_EQ(regions(3).base, 3);
  EXPECT_EQ(regions(3).tag, 0);
  std::string text = capture_file([&](FILE* f) { regions(1).print(f); });
  // rfind with start 0 can match only at the beginning, so this tests the first line and leaves
  // the rest of the text free.
  EXPECT_EQ(text.rfind("Region    1 Tag=0, Layer=1, Base Region=1 includereg\n", 0), 0u) << text;
  EXPECT_NE(text.find("Loops:"), std::string::npos);
  EXPECT_NE(text.find("Faces:"), std::string::npos);
  EXPECT_NE(text.find("Spaces:"), std::string::npos);
  regions(3).name = "core";
  text = capture_file([&](FILE* f) { regions(3).print(f); });
  EXPECT_EQ(text.rfind("Region    3 Tag=0, Layer=2, Base Region=3 featurereg, name=core\n", 0), 0u) << text;

  // Releasing a table that never allocated must work and leave it empty, with no array.
  regionvec never_used;
  never_used.release();
  EXPECT_EQ(never_used.capacity, 0);
  EXPECT_EQ(never_used.items, nullptr);
}

TEST(Faces, PrintFormsByKindAndState) {
  balance bytes;
  facevec faces;
  int wall = faces.new_face(sidewall_face);
  faces(wall).source_item = 4;
  faces(wall).level = 2;
  faces(wall).regions[0] = 1;
  faces(wall).bloops.push(3);
  faces(wall).bloops.push(5);
  faces(wall).name = "side";
  faces(wall).jump = 1;
  faces(wall).pimage = 9;
  EXPECT_EQ(capture_file([&](FILE* f) { faces(wall).print(f); }),
            "Face     1  BCTAG=0 (Bedge  4) (layer    2) (regions=1,0)  (bloops=3,5)  (name=side) pimage=9 jump\n");
  // Kind 0 is neither of the kinds used above and below, so the printout shows the raw number
  // between question marks instead of failing.
  int odd = faces.new_face(0);
  EXPECT_EQ(capture_file([&](FILE* f) { faces(odd).print(f); }), "Face     2  BCTAG=0 (?0?) (regions=0,0) \n");
  int top = faces.new_face(surface_face);
  faces(top).live = 0;
  // The face is both merged and not live. The merge is reported first; DEAD appears only once
  // merge is back at 0.
  faces(top).merge = 1;
  EXPECT_EQ(capture_file([&](FILE* f) { faces(top).print(f); }), "Face     3  MERGE 1\n");
  faces(top).merge = 0;
  EXPECT_EQ(capture_file([&](FILE* f) { faces(top).print(f); }), "Face     3  DEAD\n");
}

TEST(Faces, DestructTakesEveryFaceOffTheCounter) {
  balance bytes;
  facevec faces;
  for (int i = 0; i < 33; ++i) faces.new_face(surface_face);
  // Read after the faces are made, so the difference covers just what destruct gives back.
  int64_t before = thread_record()->allocated_bytes;
  faces.destruct();
  // 33 faces have grown the table to capacity 64, and the pointer array has one slot more because
  // numbering starts at 1: 33 records plus 65 pointers.
  EXPECT_EQ(before - thread_record()->allocated_bytes,
            int64_t(33 * sizeof(facerec) + 65 * sizeof(facerec*)));
  EXPECT_EQ(faces.used, 0);
}

}  // namespace
