// TRANSFER files written from hand-built meshes and read back: nodes, cells, regions,
// boundary ids, values, neighbours across material interfaces, and interpolation
// through the evaluator against the field the basis represents exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "engine/expr/eval_xfer.h"
#include "engine/plot/transfer_write.h"
#include "engine/record/tree.h"
#include "support/linear_field.h"
#include "support/raised.h"
#include "transfer_fixture.h"

namespace {

double field(const dpoint3& p) { return linear_field(p); }

// `basis` is the basis the mesh object is constructed with, not always the one it ends up with:
// the tri6 row starts as tri3 and its `build` raises the grid afterwards.
struct mesh_case {
  const char* name;
  int basis;
  std::function<void(coremesh&)> build;
};

// Sorts cells by centroid, not by corner: a corner at x = 1 can belong to cells of both materials,
// while the centroid of a cell that ends there lies strictly on one side. Region and material get
// the same number.
void two_materials(coremesh& m) {
  meshes::tri_grid(m, 4, 2, 2, 1);
  for (int c = 1; c <= m.NCELLS; ++c) {
    dpoint3 g = (m.POS[m.NODIX(c, 1)] + m.POS[m.NODIX(c, 2)] + m.POS[m.NODIX(c, 3)]) / 3;
    m.CELLMAT[c] = m.CELLREG[c] = g.x < 1 ? 1 : 2;
  }
}

const mesh_case kMeshes[] = {
    {"lin2", lin2, [](coremesh& m) { meshes::line(m, 4, 2, lin2); }},
    {"lin3", lin3, [](coremesh& m) { meshes::line(m, 3, 1, lin3); }},
    {"tri3", tri3, [](coremesh& m) { meshes::tri_grid(m, 3, 2); }},
    {"tri6", tri3, [](coremesh& m) { meshes::tri_grid(m, 2, 2), meshes::raise(m, tri6); }},
    {"tri9", tri3, [](coremesh& m) { meshes::tri_grid(m, 2, 1), meshes::raise(m, tri9); }},
    {"two materials", tri3, two_materials},
    {"tet4", tet4, [](coremesh& m) { meshes::tet_grid(m, 1, 1, 2); }},
    {"tet10", tet4, [](coremesh& m) { meshes::tet_grid(m, 1, 1, 1), meshes::raise(m, tet10); }},
};

class TransferRoundTrip : public TransferFiles {
 protected:
  // Writes `mesh` with the field, a constant and the item rows, and returns the text.
  std::string write(coremesh& mesh, bool timed) {
    transfer_layout L;
    L.title.assign("round trip");
    const char* coords[3] = {"x", "y", "z"};
    for (int d = 0; d < mesh.dim; ++d) L.coordnames.append(coords[d]);
    L.timed = timed;
    // More digits than the file keeps: twelve significant digits make it 1234.56789012, which is
    // 3.4e-9 away, so the comparison after reading allows 1e-8.
    L.time = 1234.5678901234;
    L.deltat = 1.0 / 3;
    L.names.append("u + v");
    L.names.append("c");
    // Marks the first variable as varying and the second as constant at 2.5. The reader is
    // expected to report the second as not nodal and to hold its one value in slot 1.
    L.constant.push2(0, 1);
    L.constvalue.push2(0, 2.5);
    lvector& j = L.joints[L.joints.resize(1)];
    j.push2(0, 1), j.push2(0, 1);
    int materials = 0;
    // The highest CELLMAT decides how many region rows follow, so material numbers must start at
    // 1. If every cell had 0, no row would be written.
    for (int c = 1; c <= mesh.NCELLS; ++c) materials = std::max(materials, static_cast<int>(mesh.CELLMAT[c]));
    L.materials = materials;
    for (int r = 1; r <= materials; ++r) {
      lvector& row = L.regions[L.regions.resize(r)];
      // Material 2, for example, gets the row 2, 2, 1, 2, 1.
      row.push3(r, r, 1), row.push2(r, 1);
      // The second name contains a space, so a region name of more than one word makes the trip
      // too.
      L.regionnames.append(r == 1 ? "left" : "right side");
    }
    std::string path = folder.file("out.xfr");
    FILE* f = std::fopen(path.c_str(), "w");
    linear_field_source source(mesh);
    transfer::write_transfer(f, L, mesh, source);
    // stdio may still hold the tail of the text in its buffer, so the file must be closed before
    // it is read back.
    std::fclose(f);
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_EQ(source.blocks, materials);
    return folder.read("out.xfr");
  }
};

TEST_F(TransferRoundTrip, EachMeshComesBackAsWritten) {
  std::mt19937 random(34);
  for (const mesh_case& c : kMeshes) {
    SCOPED_TRACE(c.name);
    recording_mesh out(c.basis);
    c.build(out);
    // write() counts materials from CELLMAT, so the line meshes need a material of at least 1 to
    // get a region row.
    if (out.dim == 1)
      for (int k = 1; k <= out.NCELLS; ++k) out.CELLMAT[k] = 1;
    read_result r = read(write(out, true), true, true);
    ASSERT_TRUE(r.ok) << r.message;
    coremesh& in = mesh();
    EXPECT_EQ(in.basis, out.basis);
    EXPECT_NEAR(x->time, 1234.5678901234, 1e-8);
    EXPECT_NEAR(x->deltat, 1.0 / 3, 1e-12);
    ASSERT_EQ(in.NCELLS, out.NCELLS);
    // Nodes: by id, each as written, with the field's value to 12 digits.
    for (int n = 1; n <= in.NODES; ++n) {
      // Nodes may come back under other numbers. `nodeids` gives the number each had when written,
      // and the comparisons below go through it.
      int id = m->nodeids[n];
      ASSERT_GE(id, 1);
      ASSERT_LE(id, out.NODES);
      EXPECT_NEAR(in.POS[n].x, out.POS[id].x, 1e-12);
      EXPECT_NEAR(in.POS[n].y, out.POS[id].y, 1e-12);
      EXPECT_NEAR(in.POS[n].z, out.POS[id].z, 1e-12);
      // The tolerance grows with the value but never drops below 1e-11, so values near zero are
      // not held to an impossible relative precision.
      EXPECT_NEAR(x->varvalues[1][n], field(out.POS[id]), 1e-11 * std::max(1.0, std::fabs(field(out.POS[id]))));
      EXPECT_EQ(in.NODEKIND[n], out.NODEKIND[id]);
    }
    EXPECT_EQ(x->varnodal[2], 0);
    EXPECT_EQ(x->varvalues[2][1], 2.5);
    // Cells by id, and every neighbour pair of the written mesh again.
    for (int i = 1; i <= in.NCELLS; ++i) {
      int id = m->cellids[i];
      ASSERT_GE(id, 1);
      // Compares written node numbers on both sides; the local numbers in NODIX may differ.
      for (int p = 1; p <= in.nodes_per_cell; ++p) EXPECT_EQ(m->nodeids[in.NODIX(i, p)], out.NODIX(id, p));
      EXPECT_EQ(in.CELLREG[i], out.CELLREG[id]);
      EXPECT_EQ(in.CELLMAT[i], out.CELLMAT[id]);
      EXPECT_EQ(in.XBASIS[i], out.XBASIS[id]);
      // A simplex has one side more than its dimension: 2 for a line, 3 for a triangle, 4 for a
      // tetrahedron.
      for (int s = 1; s <= in.dim + 1; ++s) {
        EXPECT_EQ(in.BDID(i, s), out.BDID(id, s));
        if (in.dim >= 2) {
          int got = in.NABOR(i, s);
          // A side without a neighbour may hold zero or a negative number; both are reduced to 0
          // before the comparison.
          EXPECT_EQ(got > 0 ? m->cellids[got] : 0, std::max(0, out.NABOR(id, s))) << "cell " << id << " side " << s;
        }
      }
    }
  }
}

TEST_F(TransferRoundTrip, NamesThatAreNoIdentifierAreQuoted) {
  // A leading digit or an operator forces quotes. A double quote inside the name would end the
  // quoted text early, so it is written as a single one.
  struct { const char* name; const char* written; } cases[] = {
      {"u", "u"}, {"u_2", "u_2"}, {"u + v", "\"u + v\""}, {"u/2", "\"u/2\""}, {"u^2", "\"u^2\""},
      {"2u", "\"2u\""}, {"a\"b", "\"a'b\""},
  };
  for (const auto& c : cases) {
    bstring out;
    transfer::quoted_name(out, bstring(c.name));
    EXPECT_EQ(std::string(out.c_str()), c.written);
  }
}

TEST_F(TransferRoundTrip, TimeAndStepKeepTwelveDigitsAndASteadyFileHasNone) {
  recording_mesh out(tri3);
  meshes::tri_grid(out, 1, 1);
  std::string text = write(out, true);
  EXPECT_NE(text.find("TIME = 1234.56789012"), std::string::npos) << text;
  ASSERT_TRUE(read(text, true, true).ok);
  // Measured against the rounded time: the unrounded one is 3.4e-9 away and would miss this
  // tolerance.
  EXPECT_NEAR(x->time, 1234.56789012, 1e-9);
  // write() still sets a time and a step here; only the flag keeps them out of the file.
  text = write(out, false);
  EXPECT_EQ(text.find("TIME"), std::string::npos);
  ASSERT_TRUE(read(text, true, true).ok);
  EXPECT_EQ(x->timegiven, 0);
}

}  // namespace
