// Test fixture of the boundary sections: scripts read into a problem whose variables are
// declared by the VARIABLES section, then the domain built from what they left.
#pragma once
#include <string>

#include "engine/domain/domainspec.h"
#include "engine/expr/bcvector.h"
#include "engine/expr/formulas.h"
#include "reader_fixture.h"
#include "support/recording_frontend.h"

class BoundaryTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    arm();
  }
  // The END checks are part of what these scripts show.
  void arm() {
    reader().bind("rdomain::end_key", pde_actions::bound()[pde_actions::number("rdomain::end_key")]);
    reader().bind("rdomain::end_key1", pde_actions::bound()[pde_actions::number("rdomain::end_key1")]);
  }
  void fresh(int stage = 1) {
    make_record(stage);
    arm();
  }

  domain& d() { return *rec->domain; }
  domainspec& spec() { return *rec->domainspec; }

  // Reads the script and builds its 2-D domain; the first error of either.
  rt_exception build(const std::string& text) {
    rt_exception e = parse(text);
    if (e.kind) return e;
    return raised([&] {
      d().phoney_sheets();
      d().build_2d_domain();
    });
  }

  // The kind of the condition on variable 1 that a tag gives.
  int bc_kind(int tag, int v = 1) const {
    const bcvector& table = rec->formulas->bc_table;
    if (tag <= 0 || v > table.tags[tag].length() || table.tags[tag][v] == 0) return nobc;
    return table.items[table.tags[tag][v]]->kind;
  }
  double bc_value(int tag, int v = 1) const {
    const bcvector& table = rec->formulas->bc_table;
    return table.items[table.tags[tag][v]]->formula->rvalue;
  }
  int joint_at(double x, double y) { return d().joints.find_joint(x, y, 1e-9, 1e-9); }
  int edge_between(double x1, double y1, double x2, double y2) {
    int a = joint_at(x1, y1), b = joint_at(x2, y2);
    for (int i = 1; i <= d().edges.used; ++i) {
      const edgerec& e = d().edges(i);
      if ((e.from_joint == a && e.to_joint == b) || (e.from_joint == b && e.to_joint == a)) return i;
    }
    return 0;
  }
  int live_edges() {
    int n = 0;
    for (int i = 1; i <= d().edges.used; ++i) n += d().edges(i).live() ? 1 : 0;
    return n;
  }

  RecordingFrontend frontend;
};

// A script of one variable u with the given boundaries.
inline std::string with_u(const std::string& boundaries, const std::string& tail = "") {
  return "VARIABLES u\nBOUNDARIES\n" + boundaries + "\n" + tail + "END\n";
}
