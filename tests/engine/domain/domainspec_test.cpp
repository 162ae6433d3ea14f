// The whole domain of a problem: made and freed with its problem, the surface domains with
// their per-region surface functions, the copy of the layout, and the review captions.
#include <gtest/gtest.h>

#include "engine/expr/evaluator.h"
#include "support/tree_build.h"
#include "tests/engine/domain/build_fixture.h"

namespace {

class Spec : public DomainBuild {
 protected:
  domainspec& spec() { return *rec->domainspec; }
  // Z - f stored for a surface z = f, as the EXTRUSION section stores it.
  void surface(tree* f) {
    // The tree, name and location lists run in parallel and must grow together. The tree goes in
    // first, so the length read for the location is already this surface's own number, counted
    // from 1.
    spec().surface_trees.push(tb::sub(tb::coord(3), f));
    spec().surface_names.append("");
    spec().surface_locations.push(at(spec().surface_trees.length()));
  }
};

TEST_F(Spec, TheProblemOwnsOneDomainRecord) {
  // The counter is made outside the inner block, so the problem is freed before the counter goes.
  tb::balance counted;
  {
    auto p = std::make_unique<pderec>(&owner, bstring("spec"), bstring("."), 1, false);
    ASSERT_NE(p->domainspec, nullptr);
    // Both pointers lead to one record, seen once as its base class, so the problem must not free
    // it twice.
    EXPECT_EQ(p->domain, static_cast<domain*>(p->domainspec));
    EXPECT_EQ(p->domainspec->surface_trees.length(), 0);
    EXPECT_EQ(p->domainspec->periodic_extrusion, 0);
    EXPECT_EQ(p->domainspec->domain3d, nullptr);
  }
}

// Two surfaces enclose one layer, and region 2 is merged in that layer. sheet_funs must therefore
// give region 2 of the top surface the function from the surface below, while region 1 follows its
// own.
TEST_F(Spec, SurfaceDomainsGetEachRegionsSurfaceAndAMergedRegionKeepsTheOneBelow) {
  region(includereg, {polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  region(includereg, {polygon({{1, 0}, {2, 0}, {2, 1}, {1, 1}})});
  surface(tb::num(0));
  surface(tb::add(tb::num(1), tb::coord(1)));
  spec().layer_names.append("slab");
  spec().merge_regions.resize(2, -1);
  // The outer index is the layer and the pushed value is the region merged there.
  spec().merge_regions[1].push(2);
  spec().sheet_funs();
  ASSERT_EQ(spec().surface_domains.count, 2);
  ASSERT_EQ(spec().layer_domains.count, 2);
  domain& top = *spec().surface_domains[2];
  EXPECT_EQ(top.surface_number, 2);
  EXPECT_EQ(top.flat_sheets, 0);
  EXPECT_STREQ((*spec().surface_domains[1]).layer_name.c_str(), "slab");
  evaluator& ev = *rec->evals[0];
  // Region 1 follows z = 1 + x; region 2, merged in layer 1, stays on z = 0.
  EXPECT_DOUBLE_EQ(ev.value_at3(top.region_surfaces[1], dpoint3{0.5, 0, 3}), 3 - 1.5);
  // At z = 3 the stored z - f gives 3 - 0 = 3. Had region 2 kept the upper surface 1 + x, the
  // value at x = 1.5 would be 0.5.
  EXPECT_DOUBLE_EQ(ev.value_at3(top.region_surfaces[2], dpoint3{1.5, 0, 3}), 3);
  dpoint3 g{0, 0, 0};
  // The gradient of z - (1 + x) is -1 in x and 1 in z.
  ev.vector_value_at(g, top.region_gradients[1], dpoint3{0.5, 0, 3});
  EXPECT_EQ(g.x, -1);
  EXPECT_EQ(g.z, 1);
}

// The selected lists of the target decide what is copied, so they are filled before domain_copy
// runs. Edges 2 and 3 become 1 and 2 in the target, and base numbers lead back to the source.
TEST_F(Spec, ALayerCopyTakesTheSelectedPartWithTheLayersSpacingAndConditions) {
  int l = polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  region(includereg, {l});
  spec().layer_edge_tags.resize(1, -1);
  spec().layer_edge_tags[1].resize(4, -1);
  spec().layer_edge_tags[1].fill(0);
  // The condition is set on source edge 2, so it must turn up on target edge 1. Edge 3 has none,
  // and target edge 2 ends with a tag of 0.
  spec().layer_edge_tags[1][2] = static_cast<uint16_t>(tag(valuebc, 1, 5, 1));
  spec().layer_spacing.resize(1, -1);
  spec().layer_spacing[1].push(3);
  domain target(rec.get());
  for (int j : {1, 2, 3, 4}) target.selected_joints.push(j);
  for (int e : {2, 3}) target.selected_edges.push(e);
  target.selected_loops.push(l);
  spec().domain_copy(target, 1, 0);
  ASSERT_EQ(target.joints.used, 4);
  ASSERT_EQ(target.edges.used, 2);
  EXPECT_EQ(target.joints(3).base, 3);
  EXPECT_EQ(bc_kind(target.edges(1).BCTAG, 1), valuebc);
  EXPECT_EQ(target.edges(2).BCTAG, 0);
  EXPECT_EQ(target.edges(1).spaces.find(3), 1);
  // The loop keeps the entries of edges not copied and lists the copied ones by their new numbers.
  const lvector& path = target.loops(1).loop_edges;
  // The path 1, 2, 3, 4 becomes 1, 1, 2, 4. The first 1 and the 4 are still source numbers, while
  // the middle two are target numbers, so entries of a partly copied loop cannot all be used to
  // look up target edges.
  EXPECT_EQ(path[1], 1);
  EXPECT_EQ(path[2], 1);
  EXPECT_EQ(path[3], 2);
  EXPECT_EQ(path[4], 4);
  EXPECT_EQ(target.loops(1).base_loop, l);
  EXPECT_EQ(target.edges(1).bloops.find(l), 1);
}

// The last argument asks for the pause. Two of the three calls set it, so two messages arrive, and
// an empty name leaves out the quotes as well.
TEST_F(Spec, ReviewCaptionsNameTheDomainAndPauseWhenAsked) {
  rec->domain_only = 1;
  domain layer(rec.get());
  spec().show_dbdomain(layer, "Layer", 2, bstring("slab"), true);
  spec().show_dbdomain(layer, "Surface", 1, bstring(""), true);
  spec().show_dbdomain(layer, "Surface", 3, bstring(""), false);
  ASSERT_EQ(frontend.messages.size(), 2u);
  EXPECT_EQ(frontend.messages[0].text, "Layer 2 'slab' Domain");
  EXPECT_EQ(frontend.messages[1].text, "Surface 1 Domain");
}

// The chain from a to c has a choice of two equal edges for its first step and takes the one
// listed first among the candidates.
TEST_F(Spec, ChainsTakeTheFirstOfParallelEdgesAndJointsMatchStrictlyWithinTheFuzz) {
  domain d(rec.get());
  const int a = d.joints.new_joint(0, 0), b = d.joints.new_joint(1, 0), c = d.joints.new_joint(2, 0);
  const int first = d.edges.new_edge(a, b), second = d.edges.new_edge(a, b), back = d.edges.new_edge(c, b);
  lvector candidates, chain;
  for (int e : {first, second, back}) candidates.push(e);
  ASSERT_TRUE(domainspec::wander(chain, a, c, d, candidates));
  ASSERT_EQ(chain.length(), 2);
  EXPECT_EQ(chain[1], first);
  // The last edge runs from c to b: it is walked backwards.
  EXPECT_EQ(chain[2], -back);
  // The chain is emptied before it is used again. No edge touches the new joint, so the search
  // must fail.
  chain.resize(0, -1);
  EXPECT_FALSE(domainspec::wander(chain, c, d.joints.new_joint(5, 5), d, candidates));

  spec().bounds.fuzz = 0.01;
  jointvec table;
  table.new_joint(0, 0);
  table.new_joint(1, 0);
  jointrec q;
  q.position = dpoint3{1.0099, 0, 7};
  EXPECT_EQ(spec().match_joint(table, q), 2);
  // The earlier point is 0.0099 from joint 2 and matches. This one is a full 0.01 away, which is
  // no longer within the fuzz. The z of 7 plays no part, since the first match succeeds in spite
  // of it.
  q.position = dpoint3{1.01, 0, 7};
  EXPECT_EQ(spec().match_joint(table, q), 0);
}

}  // namespace
