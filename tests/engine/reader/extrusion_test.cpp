// EXTRUSION scripts and the regions of a layered layout: surfaces and layers, the surface
// functions, the periodic extrusion, per-layer conditions, selections, spacing and INACTIVE.
#include <cmath>

#include "boundary_fixture.h"
#include "engine/expr/evaluator.h"

namespace {

// Reads layered 3-D scripts, and some flat ones, and checks the surfaces, layers, regions,
// conditions and mesh controls they leave in the record. read3 assembles a script around an
// EXTRUSION and a BOUNDARIES text; the tests then look at the results through spec(), d() and rec.
// These results belong to one script, so a test that reads another calls fresh() first.
class Extrusion : public BoundaryTest {
 protected:
  // A 3-D script of variable u with the given EXTRUSION and BOUNDARIES.
  rt_exception read3(const std::string& extrusion, const std::string& boundaries,
                     const std::string& variables = "u") {
    return parse("COORDINATES cartesian3\nVARIABLES " + variables + "\n" + extrusion + "\nBOUNDARIES\n" +
                 boundaries + "\nEND\n");
  }
  // The value of surface i's function z = f at (x, y).
  double surface_at(int i, double x, double y) {
    // The stored tree gives minus the surface's height when evaluated at z = 0, so the sign is
    // turned back here: for the surface z = 1 the tree yields -1.
    return -rec->evals[0]->value_at3(spec().surface_trees[i], dpoint3{x, y, 0});
  }
  static constexpr const char* kSquare = "REGION 1 START(0,0) LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE";
};

TEST_F(Extrusion, ListsOfSurfacesGiveTheLayersBetweenThem) {
  rt_exception e = read3("EXTRUSION z = 0, 1, 2", kSquare);
  // Surfaces and layers count from 1, and n surfaces enclose n - 1 layers: three heights give two
  // layers. A layer given no name has an empty one.
  ASSERT_EQ(e.kind, 0) << e.text();
  ASSERT_EQ(spec().surface_trees.length(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(surface_at(i, 0.3, 0.7), i - 1);
  ASSERT_EQ(spec().layer_names.length(), 2);
  EXPECT_TRUE(spec().layer_names[1].empty());
  EXPECT_EQ(rec->layer_count, 2);
  EXPECT_EQ(spec().dimension, 3);

  fresh();
  // The region asks for 'SLAB' while the layer was declared 'slab': layer names match whatever
  // their case but are stored as written.
  e = read3("EXTRUSION SURFACE 'bottom' z = 0 LAYER 'slab' SURFACE 'top' z = 1",
            "REGION 1 LAYER 'SLAB' START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE");
  ASSERT_EQ(e.kind, 0) << e.text();
  EXPECT_STREQ(spec().surface_names[2].c_str(), "top");
  ASSERT_EQ(spec().layer_names.length(), 1);
  EXPECT_STREQ(spec().layer_names[1].c_str(), "slab");
}

TEST_F(Extrusion, PlaneSphereAndCylinderSurfacesTakeTheirValues) {
  rt_exception e = read3(
      "EXTRUSION z = PLANE((0,0,1),(1,0,1),(0,1,1)), SPHERE((0,0,0), 2), CYLINDER((0,0,0),(1,0,0),1)", kSquare);
  ASSERT_EQ(e.kind, 0) << e.text();
  // The plane's three points all have z = 1. The sphere of radius 2 has height sqrt(4 - 1 - 1) =
  // sqrt(2) at (1,1), and the cylinder along x has sqrt(1 - 0.36) = 0.8 at y = 0.6. Beyond their
  // radius both give 0.
  EXPECT_DOUBLE_EQ(surface_at(1, 0.4, 0.2), 1);
  EXPECT_DOUBLE_EQ(surface_at(2, 3, 0), 0);
  EXPECT_DOUBLE_EQ(surface_at(2, 1, 1), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(surface_at(3, 5, 0.6), 0.8);
  EXPECT_DOUBLE_EQ(surface_at(3, 5, 2), 0);

  struct row {
    const char* surface;
    const char* text;
  };
  // A surface must have one height for each (x, y). Three points on a line fix no plane, points
  // that all have y = 0 fix a vertical one, and an axis that rises in z tilts the cylinder.
  const row rows[] = {
      {"PLANE((0,0,0),(1,0,0),(2,0,0))", "PLANE Declaration is Invalid.\nPlane is vertical or points are co-linear."},
      {"PLANE((0,0,0),(1,0,0),(0,0,1))", "PLANE Declaration is Invalid.\nPlane is vertical or points are co-linear."},
      {"SPHERE((0,0,0), 0)", "SPHERE declaration is Invalid.\nRadius is zero."},
      {"CYLINDER((0,0,0),(0,0,1),1)", "CYLINDER declaration is Invalid.\nZ-tilt is not allowed."},
      {"CYLINDER((0,0,0),(1,0,0),0)", "CYLINDER declaration is Invalid.\nRadius is zero."},
  };
  for (const row& r : rows) {
    fresh();
    EXPECT_STREQ(read3(std::string("EXTRUSION z = 0, ") + r.surface, kSquare).text(), r.text) << r.surface;
  }
  fresh();
  // The extrusion itself is valid; it is refused because the script it is put in front of is
  // two-dimensional.
  EXPECT_STREQ(parse(with_u(kSquare).insert(0, "EXTRUSION z = 0, 1\n")).text(), "Illegal in 2D Geometry");
}

TEST_F(Extrusion, AnAntiperiodicExtrusionMapsTheBottomOntoTheTop) {
  rt_exception e = read3("ANTIPERIODIC EXTRUSION z = 0, 2", kSquare);
  ASSERT_EQ(e.kind, 0) << e.text();
  // The extrusion adds one periodic map of its own. ANTIPERIODIC shows as the sign -1, both in the
  // map and in periodic_extrusion.
  ASSERT_EQ(spec().periodics.count, 1);
  const periodrec& map = spec().periodics(1);
  EXPECT_EQ(map.kind, 1);
  EXPECT_EQ(map.sign, -1);
  // A point of the bottom surface goes to the top one: z' = z + 2.
  EXPECT_DOUBLE_EQ(rec->evals[0]->value_at3(map.PMAP->child3, dpoint3{0.5, 0.5, 0}), 2);
  EXPECT_EQ(spec().periodic_extrusion, -1);
}

// Region 1 and region 2 share the side x = 1; one gives an all-layers VALUE there and
// the other a VALUE for layer 2 only.
std::string shared_side(bool layer_condition_last) {
  // Region 1 is read first, so the flag decides which of the two conditions is logged last. Region
  // 2 runs along the shared side the other way, from (1,1) back to (1,0), in its closing line. The
  // NATURAL in region 1 ends its VALUE after that side.
  std::string all = "VALUE(u)=1", layer = "LAYER 2 VALUE(u)=0";
  std::string first = layer_condition_last ? all : layer, second = layer_condition_last ? layer : all;
  return "REGION 1 START(0,0) LINE TO (1,0) " + first + " LINE TO (1,1) NATURAL(u)=0 LINE TO (0,1) TO CLOSE\n" +
         "REGION 2 START(1,0) LINE TO (2,0) TO (2,1) TO (1,1) " + second + " LINE TO CLOSE";
}

TEST_F(Extrusion, ALayerConditionHoldsForItsSideWallAndOverridesOnlyWhenLoggedLater) {
  rt_exception e = read3("EXTRUSION z = 0, 1, 2, 3", "REGION 1 START(0,0) LAYER 2 VALUE(u)=0 LINE TO (1,0) "
                                                     "TO (1,1) TO (0,1) TO CLOSE");
  ASSERT_EQ(e.kind, 0) << e.text();
  // The condition is given once, ahead of the first LINE, and carries on to all four sides. The
  // tags are indexed by layer, then edge.
  for (int e2 = 1; e2 <= 4; ++e2) {
    EXPECT_EQ(bc_kind(spec().layer_edge_tags[2][e2]), valuebc) << e2;
    EXPECT_EQ(bc_kind(spec().layer_edge_tags[1][e2]), nobc) << e2;
    EXPECT_EQ(bc_kind(spec().layer_edge_tags[3][e2]), nobc) << e2;
  }
  const bcvector& table = rec->formulas->bc_table;
  // The edge's tag selects a list in the table, whose first entry leads to the condition for u.
  // One given for a single layer carries priority 1.
  EXPECT_EQ(table.items[table.tags[spec().layer_edge_tags[2][1]][1]]->priority, 1);

  fresh();
  e = read3("EXTRUSION z = 0, 1, 2, 3", shared_side(true));
  ASSERT_EQ(e.kind, 0) << e.text();
  // The edge is looked up by its end points because both regions use it.
  int shared = edge_between(1, 0, 1, 1);
  // The later LAYER 2 condition replaces the value 1 in layer 2 alone; layer 1 keeps it.
  EXPECT_EQ(bc_value(spec().layer_edge_tags[2][shared]), 0);
  EXPECT_EQ(bc_value(spec().layer_edge_tags[1][shared]), 1);

  fresh();
  // In the opposite order the all-layers VALUE meets a layer condition already logged, and that is
  // a conflict, not an override.
  e = read3("EXTRUSION z = 0, 1, 2, 3", shared_side(false));
  EXPECT_STREQ(e.text(),
               "Boundary Condition Conflict!\nMore than one definition of the BC\nfor a variable at a point or on a "
               "boundary.");
}

TEST_F(Extrusion, SelectionsTagsNamesAndLayerDeclarations) {
  rt_exception e = read3("EXTRUSION z = 0, 1, 2",
                         "REGION 5 'core' START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE\n"
                         "LIMITED REGION 'upper' LAYER 2 START(1,0) LINE TO (2,0) TO (2,1) TO CLOSE\n"
                         "REGION LAYER 1 VOID LAYER 2 MERGE START(0,2) LINE TO (1,2) TO (1,3) TO CLOSE");
  ASSERT_EQ(e.kind, 0) << e.text();
  // The 5 in the script is only the region's tag; the region's index is its place in the script,
  // here 1.
  EXPECT_EQ(d().regions(1).tag, 5);
  EXPECT_STREQ(d().regions(1).name.c_str(), "core");
  EXPECT_STREQ(d().region_names[1].c_str(), "core");
  // LIMITED keeps region 2 to the layers it names, so layer 1 is off. Region 1 has no such limit.
  EXPECT_EQ(spec().region_layers[2].test(1), 0);
  EXPECT_EQ(spec().region_layers[2].test(2), 1);
  EXPECT_EQ(spec().region_layers[1].test(1), 1);
  EXPECT_EQ(spec().void_regions[1].find(3), 1);
  EXPECT_EQ(spec().merge_regions[2].find(3), 1);
  // A region merged in a layer is also listed as void there, so region 3 is in both lists for
  // layer 2.
  EXPECT_EQ(spec().void_regions[2].find(3), 1);
  EXPECT_EQ(spec().has_merges, 1);

  struct row {
    const char* boundaries;
    const char* text;
  };
  // Three surfaces bound two layers, so layer 3 and surface 4 are each one past the end, and 0 is
  // one before the start.
  const row rows[] = {
      {"REGION 1 LAYER 0", "Bad Layer Number"},
      {"REGION 1 LAYER 3", "Bad Layer Number"},
      {"REGION 1 SURFACE 4", "Bad Layer Number"},
      {"REGION 1 LAYER 'nowhere'", "Unknown Layer Name"},
      {"REGION 1 SURFACE 'nowhere'", "Unknown Surface Name"},
  };
  for (const row& r : rows) {
    fresh();
    EXPECT_STREQ(read3("EXTRUSION z = 0, 1, 2", std::string(r.boundaries) + " START(0,0) LINE TO (1,0)").text(),
                 r.text)
        << r.boundaries;
  }
}

TEST_F(Extrusion, ARegionVoidInALayerIsNotCheckedForItsDefinitions) {
  // k is declared without a value and region 1 defines it in layer 2 only. Layer 1 is void there,
  // so nothing needs k in it; the second script drops the VOID and is refused.
  rt_exception e = parse("COORDINATES cartesian3\nVARIABLES u\nDEFINITIONS k\nEXTRUSION z = 0, 1, 2\nBOUNDARIES\n"
                         "REGION 1 LAYER 1 VOID LAYER 2 k = 1 START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE\nEND\n");
  EXPECT_EQ(e.kind, 0) << e.text();
  fresh();
  e = parse("COORDINATES cartesian3\nVARIABLES u\nDEFINITIONS k\nEXTRUSION z = 0, 1, 2\nBOUNDARIES\n"
            "REGION 1 LAYER 2 k = 1 START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE\nEND\n");
  EXPECT_STREQ(e.text(),
               "K is undefined in Layer 1   Region 1\nProvide a definition in that region/layer,or declare a default "
               "value in Definitions");
}

TEST_F(BoundaryTest, MeshControlsAreFiledByPlace) {
  rt_exception e = parse(with_u("REGION 1 MESH_DENSITY = 4 MESH_SPACING = 0.5\n"
                                "START(0,0) MESH_SPACING = 0.1 LINE TO (1,0) MESH_SPACING = 0.2 LINE TO (1,1) "
                                "TO CLOSE"));
  ASSERT_EQ(e.kind, 0) << e.text();
  const treevector& controls = rec->formulas->spacing_trees;
  // Controls are numbered in the order they are read: the density is 1, the region's spacing 2,
  // and the path's 0.1 and 0.2 are 3 and 4.
  ASSERT_EQ(controls.length(), 4);
  // A density is kept as the spacing it asks for.
  EXPECT_EQ(controls[1]->op, recipop);
  const nvector& region = d().regions(1).spaces;
  ASSERT_EQ(region.length(), 2);
  EXPECT_EQ(spec().region_spacing[1].length(), 2);
  // The path's last spacing replaces the earlier one for the edges after it.
  EXPECT_EQ(d().edges(1).spaces.find(3), 1);
  EXPECT_EQ(d().edges(2).spaces.find(4), 1);
  EXPECT_EQ(d().edges(2).spaces.find(3), 0);
}

TEST_F(BoundaryTest, InactiveVariablesAreOffInTheirRegion) {
  rt_exception e = parse("VARIABLES u, w = VECTOR(wx, wy)\nBOUNDARIES\n"
                         "REGION 1 INACTIVE(u, w) k = LAYERED(1, 2) START(0,0) LINE TO (1,0) TO (1,1) TO CLOSE\n"
                         "REGION 2 START(1,0) LINE TO (2,0) TO (2,1) TO CLOSE\nEND\n");
  ASSERT_EQ(e.kind, 0) << e.text();
  const bvector& active = d().regions(1).variable_flags;
  // The vector w counts as its components wx and wy, so there are three flags, and INACTIVE(w)
  // clears the last two together.
  ASSERT_EQ(active.length(), 3);
  EXPECT_EQ(active[1], 0);
  EXPECT_EQ(active[2], 0);
  EXPECT_EQ(active[3], 0);
  EXPECT_EQ(d().regions(2).variable_flags[2], 1);
  EXPECT_EQ(spec().region_inactive[1].length(), 3);
  EXPECT_TRUE(rec->inactive_vars);
}

TEST_F(Extrusion, InactiveAheadOfTheFirstRegionIsRefusedAtTheName) {
  // A LAYER block of the section's header may list INACTIVE, but there is no region yet
  // to switch the variable off in: this read past the region lists.
  rt_exception e = read3("EXTRUSION z = 0, 1, 2", std::string("LAYER 1 INACTIVE(u)\n") + kSquare);
  // In "LAYER 1 INACTIVE(u)" the u is in column 18, and the error stands just past it.
  EXPECT_EQ(e.kind, 100);
  EXPECT_STREQ(e.text(), "INACTIVE variables must be listed inside a REGION");
  ASSERT_NE(e.location(), nullptr);
  EXPECT_EQ(e.location()->line, 5);
  EXPECT_EQ(e.location()->column, 19);
  // The refusal comes before the record is marked as having inactive variables.
  EXPECT_FALSE(rec->inactive_vars);
}

}  // namespace
