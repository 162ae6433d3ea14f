// The 2-D front on loops built by hand: vertex data, the clearance test, the step rules,
// pinch splitting and whole growth to a closed front.
#include <cmath>

#include "engine/expr/modifier.h"
#include "engine/expr/treeclas.h"

#include "tests/engine/mesh/front2_fixture.h"

namespace {

// The loop runs (0,0), (1,0), (1,1), (0,1), so the region lies to the left of its segments. At
// (1,0) the legs meet at a right angle: cosine 0, and an advance direction along the bisector into
// the square, (-0.707, 0.707).
TEST_F(Front2, CornerOfCounterClockwiseSquare) {
  int a = node(0, 0), b = node(1, 0), c = node(1, 1), d = node(0, 1);
  loop({a, b, c, d});
  enter();
  int v = fnode(b);
  front->vertex_data(v);
  EXPECT_NEAR(front->vertex_cos[v], 0, 1e-15);
  EXPECT_NEAR(front->advance_dir[v].x, -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(front->advance_dir[v].y, std::sqrt(0.5), 1e-12);
  EXPECT_EQ(front->advance_dir[v].z, 0);
  EXPECT_EQ(front->surface_normal[v].z, 1);
  EXPECT_EQ(front->vertex_ready[v], 1);
  // The result holds the cosine of the angle between the legs in x and its sine in y, so a quarter
  // turn gives (0, 1).
  dpoint cs = front->legangle2(v, front->legs_of(v).in, front->legs_of(v).out);
  EXPECT_NEAR(cs.x, 0, 1e-15);
  EXPECT_NEAR(cs.y, 1, 1e-15);
}

TEST_F(Front2, CornerOfHoleIsReflexAndCoincidentNeighboursGiveNoDirection) {
  int a = node(0, 0), b = node(0, 1), c = node(1, 1), d = node(1, 0);
  loop({a, b, c, d});  // clockwise: a hole
  int e = node(5, 0), f = node(6, 0), g = node(6, 1);
  loop({e, f, g});
  enter();
  // A leg of no length: the neighbour moved onto the vertex.
  front->front_mesh->POS[fnode(g)] = front->front_mesh->POS[fnode(e)];
  int v = fnode(b);
  front->vertex_ready[v] = 1;
  front->vertex_data(v);
  // A reflex corner is marked by -2, which no cosine can reach. It therefore stays distinct from
  // the -1 of a straight vertex and lies below even the -1.01 limit used for flat vertices further
  // down.
  EXPECT_EQ(front->vertex_cos[v], -2);
  int w = fnode(e);
  // The flag is raised beforehand so that the 0 expected afterwards can only come from vertex_data
  // clearing it.
  front->vertex_ready[w] = 1;
  front->vertex_data(w);
  EXPECT_EQ(front->vertex_ready[w], 0);
}

struct clearance_case {
  double clearance, offset;
  bool passes;
};

TEST_F(Front2, ValidateKeepsAnEllipseClear) {
  // The tested segment has length 1 and the probe stands over its middle. For clearance 1.0 the
  // limit lies between heights 0.4 and 0.6, for 0.5 between 0.2 and 0.3, so the kept zone grows
  // with the clearance.
  const clearance_case cases[] = {{1.0, 0.4, false}, {0.5, 0.3, true}, {0.5, 0.2, false}, {1.0, 0.6, true}};
  for (const auto& k : cases) {
    // Mesh and front are made anew for each case. Otherwise the node left at height 0.2 would
    // still be on the front and reject the last case, whose own node at 0.6 is far enough away.
    target = std::make_unique<compmesh>(*rec, tri3, true, true);
    front = std::make_unique<nodefront2>(rec.get(), target.get(), nullptr, 1.0, 4.0);
    front->activate(node(0.5, k.offset), node(0.5, 3), found, 0);
    front->clearance = k.clearance;
    EXPECT_EQ(front->validate(dpoint3{}, dpoint3{0, 0, 0}, dpoint3{1, 0, 0}, 0, 0, 0, 0), k.passes)
        << "clearance " << k.clearance << " at " << k.offset;
  }
}

TEST_F(Front2, ThreeSegmentLoopClosesWithOneTriangleAndVanishes) {
  int a = node(0, 0), b = node(1, 0), c = node(0, 1);
  loop({a, b, c});
  enter();
  EXPECT_TRUE(front->easy_links(fnode(b)));
  EXPECT_EQ(target->NCELLS, 1);
  EXPECT_GT(tri_area(1), 0);
  EXPECT_EQ(live_front_nodes(), 0);
  EXPECT_EQ(live_front_segments(), 0);
}

// The diagonals v-qq and p-q are equal in the unit square, 2 against 4 in the second case and 4
// against 2 in the third. The corners are listed counter-clockwise, as the front needs to close
// them.
TEST_F(Front2, QuadrilateralClosesAlongShorterDiagonal) {
  // v, q, qq, p; on a tie the diagonal p-q is used.
  struct quad {
    dpoint v, q, qq, p;
    bool along_v_qq;
  } cases[] = {{{1, 0}, {1, 1}, {0, 1}, {0, 0}, false},
               {{1, 0}, {3, 1}, {1, 2}, {-1, 1}, true},
               {{0, -1}, {1, 0}, {0, 3}, {-1, 0}, false}};
  for (const quad& k : cases) {
    target = std::make_unique<compmesh>(*rec, tri3, true, true);
    front = std::make_unique<nodefront2>(rec.get(), target.get(), nullptr, 1.0, 4.0);
    int v = node(k.v.x, k.v.y), q = node(k.q.x, k.q.y), qq = node(k.qq.x, k.qq.y), p = node(k.p.x, k.p.y);
    loop({v, q, qq, p});
    enter();
    EXPECT_TRUE(front->easy_links(fnode(v)));
    EXPECT_EQ(target->NCELLS, 2);
    EXPECT_EQ(has_tri_with(v, qq), k.along_v_qq);
    EXPECT_EQ(has_tri_with(p, q), !k.along_v_qq);
    // The expected area is half the cross product of the two diagonals, which holds whichever one
    // was used. In the second case they are (4,0) and (0,2), giving 4.
    expect_sound_mesh(std::fabs(0.5 * ((k.q.x - k.p.x) * (k.qq.y - k.v.y) - (k.qq.x - k.v.x) * (k.q.y - k.p.y))));
    EXPECT_EQ(live_front_segments(), 0);
  }
}

TEST_F(Front2, AdvancePlacesOnePointAtRightAngle) {
  std::vector<int> nodes = box(0, 0, 4, 4, 4, 1.0);
  enter();
  int v = fnode(nodes[4]);  // the corner (4, 0)
  front->vertex_data(v);
  int targets = target->NODES, fronts = front->front_mesh->NODES;
  // The second argument is the lowest corner cosine accepted; the right angle's 0 is well above
  // -0.999.
  ASSERT_TRUE(front->advance(v, -0.999));
  EXPECT_EQ(target->NODES, targets + 1);
  EXPECT_EQ(target->NCELLS, 2);
  // The front node itself moves to the new point, so the target mesh gains a node while the front
  // does not.
  EXPECT_EQ(front->front_mesh->NODES, fronts);
  double moved = distance(front->front_mesh->POS[v], dpoint3{4, 0, 0});
  EXPECT_GE(moved, 1.0);
  EXPECT_LE(moved, 1.05);
  EXPECT_NEAR(front->front_mesh->POS[v].x, 4 - moved * std::sqrt(0.5), 1e-12);
}

TEST_F(Front2, AdvanceSplitsAFlatVertexIntoTwoPoints) {
  std::vector<int> nodes = box(0, 0, 4, 4, 2, 0.5);
  enter();
  int v = fnode(nodes[1]);  // (2, 0): a straight vertex, neighbours 4 sizes apart
  front->vertex_data(v);
  ASSERT_EQ(front->vertex_cos[v], -1);
  // A straight vertex has cosine -1, below -0.999, so this call must refuse it; the looser -1.01
  // lets it through.
  EXPECT_FALSE(front->advance(v, -0.999));
  int targets = target->NODES, fronts = front->front_mesh->NODES, segments = live_front_segments();
  ASSERT_TRUE(front->advance(v, -1.01));
  EXPECT_EQ(front->front_mesh->NODES, fronts + 1);
  EXPECT_EQ(live_front_segments(), segments + 1);
  EXPECT_EQ(target->NODES, targets + 2);
  // Two new points over the vertex make a fan of three triangles. As this is the mesh's total, it
  // also shows that the refused call made none.
  EXPECT_EQ(target->NCELLS, 3);
  for (int c = 1; c <= 3; ++c) EXPECT_GT(tri_area(c), 0);
}

TEST_F(Front2, SquaresTouchingAtACornerSplitIntoPartners) {
  int a = node(0, 0), b = node(1, 0), c = node(1, 1), d = node(0, 1);
  int e = node(2, 1), f = node(2, 2), g = node(1, 2);
  loop({a, b, c, d});
  loop({c, e, f, g});
  int before = front->front_mesh->NODES;
  enter();
  const compmesh& m = *front->front_mesh;
  // The squares share target node c, hence one front node with four segments. Splitting adds a
  // second front node; the two name each other through IMAGE and both still stand for c.
  ASSERT_EQ(m.NODES, before + 1);
  int i = fnode(c), n = before + 1;
  EXPECT_EQ(m.IMAGE[i], n);
  EXPECT_EQ(m.IMAGE[n], i);
  EXPECT_EQ(front->mesh_node[n], c);
  EXPECT_EQ(m.NODEKIND[n], 2);
  for (int x : {i, n}) {
    // The partners are moved apart just enough to differ in position, a shift negligible beside
    // sides of length 1.
    double moved = distance(m.POS[x], dpoint3{1, 1, 0});
    EXPECT_GT(moved, 1e-10);
    EXPECT_LT(moved, 3e-9);
    // Each node pairs the two segments of one square.
    auto l = front->legs_of(x);
    int p = front->mesh_node[l.prev], q = front->mesh_node[l.next];
    EXPECT_TRUE((p == b && q == d) || (p == g && q == e)) << p << " " << q;
  }
  ASSERT_TRUE(front->growfront2(nullptr, 0));
  EXPECT_EQ(target->NCELLS, 4);
  expect_sound_mesh(2.0);
}

TEST_F(Front2, PinchNudgeEndsWhereTheSlopeCannotBeComputed) {
  // The square root of a negative number is recorded as a fault at every point.
  tb::owned slope(vector_tree(tb::op1(sqrtop, tb::num(-1)), tb::num(0), tb::num(1)));
  modifier m(rec.get(), 0, 0);
  treeclas::classify_value(m, slope.t);
  front->surface_slope = slope.t;
  int a = node(0, 0), b = node(1, 0), c = node(1, 1), d = node(0, 1);
  int e = node(2, 1), f = node(2, 2), g = node(1, 2);
  loop({a, b, c, d});
  loop({c, e, f, g});
  // The slope has to be set before this call, because the split and its nudge happen inside it.
  enter();
  const compmesh& mesh = *front->front_mesh;
  int i = fnode(c), n = mesh.IMAGE[i];
  ASSERT_GT(n, 0);
  // The mapping plane's normal stood in: each node stepped about 1e-9 of its chord.
  for (int x : {i, n}) {
    double moved = distance(mesh.POS[x], dpoint3{1, 1, 0});
    EXPECT_GT(moved, 1e-10);
    EXPECT_LT(moved, 3e-9);
    EXPECT_EQ(mesh.POS[x].z, 0);
  }
}

TEST_F(Front2, ThreeSegmentsAtANodeBreakTheBoundary) {
  int a = node(0, 0), b = node(1, 0), c = node(1, 1);
  loop({a, b, c});
  // The extra segment gives node a three segments, which cannot be paired into an incoming and an
  // outgoing leg.
  front->activate(a, node(-1, 0), found, 0);
  EXPECT_FALSE(front->bifurcate());
  ASSERT_FALSE(frontend.messages.empty());
  EXPECT_EQ(frontend.messages.back().text, "Region 0 Boundary is broken at (0,0,0)");
}

TEST_F(Front2, SquareFrontGrowsToASoundMesh) {
  std::vector<int> nodes = box(0, 0, 1, 1, 10, 0.1);
  enter();
  // The boundary nodes carry the size, as a region's entry lists them.
  front->feature_nodes.resize(1, 1);
  // Without these nodes the size would be the front's largest, 1.0, ten times the boundary
  // spacing.
  for (int n : nodes) front->feature_nodes[1].push(n);
  ASSERT_TRUE(front->growfront2(nullptr, 1));
  EXPECT_EQ(front->front_mesh->NODES, 0);
  expect_sound_mesh(1.0);
  // An equilateral triangle of side 0.1 has area 0.00433, so about 231 would fill the unit square;
  // the bounds allow for uneven ones.
  EXPECT_GT(target->NCELLS, 150);
  EXPECT_LT(target->NCELLS, 300);
}

}  // namespace

namespace {

// Clockwise order puts the region outside the loop, where growth has nothing to close against. It
// must fail with a message and leave no triangles behind.
TEST_F(Front2, ClockwiseLoopDoesNotClose) {
  int a = node(0, 0), b = node(0, 1), c = node(1, 1), d = node(1, 0);
  loop({a, b, c, d});
  enter();
  EXPECT_FALSE(front->growfront2(nullptr, 1));
  EXPECT_EQ(target->NCELLS, 0);
  ASSERT_FALSE(frontend.messages.empty());
  EXPECT_EQ(frontend.messages.back().text, "Frontal Mesh not Closed!");
}

TEST_F(Front2, CompressionKeepsWhatEachNodeStandsFor) {
  int a = node(0, 0), b = node(1, 0), c = node(0, 1), d = node(5, 5), e = node(6, 5), f = node(5, 6);
  loop({a, b, c});
  loop({d, e, f});
  enter();
  // Closing the first loop frees the front nodes entered first, so compression has to move the
  // second loop's nodes down into their places.
  ASSERT_TRUE(front->easy_links(fnode(b)));
  lvector cells, nodes;
  front->compress(cells, nodes);
  ASSERT_EQ(front->front_mesh->NODES, 3);
  EXPECT_EQ(front->mesh_node.length(), 3);
  const int kept[3] = {d, e, f};
  // mesh_node must move along with the nodes: front node 1 now stands for d, no longer for a.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(front->mesh_node[i], kept[i - 1]);
}

}  // namespace
