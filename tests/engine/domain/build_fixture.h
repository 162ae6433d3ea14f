// Test fixture of the domain builds: a problem record whose domain is filled by hand the
// way the script reader fills it (joints, edges, loops, regions, condition tags).
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "baselib/runtime/textfile.h"
#include "engine/domain/domain.h"
#include "engine/domain/domainspec.h"
#include "engine/expr/bcvector.h"
#include "engine/expr/formulas.h"
#include "engine/record/pderec.h"
#include "engine/record/tree.h"
#include "support/problem_stand_ins.h"
#include "support/raised.h"
#include "support/recording_frontend.h"
#include "tests/engine/domain/domain_build.h"

class DomainBuild : public testing::Test {
 protected:
  DomainBuild() : rec(std::make_unique<pderec>(&owner, bstring("build"), bstring("."), 1, false)), d(*rec->domain) {
    rec->n_vars = rec->n_fieldvars = 2;
    rec->GRIDARC = 30;
    rec->ASPECT = 2;
    rec->GROFAC = 0.3;
    rec->dimension = 2;
    d.dimension = 2;
  }

  int joint(double x, double y) { return d.joints.add_joint(x, y, d.bounds); }
  int line(int a, int b) { return d.edges.make_line_edge(d.joints, a, b, d.bounds); }
  // A straight edge that is never an existing one, as a second drawing of a side gives.
  int fresh_line(int a, int b) {
    int e = d.edges.new_edge(a, b);
    edges::make_line_params(d.edges(e), d.joints);
    edges::bound_edge(d.edges(e), d.joints, d.bounds);
    return e;
  }
  int loop(std::initializer_list<int> signed_edges) { return db::add_loop(d, signed_edges); }
  // A closed polygon of line edges through the points, as one loop; fresh edges on request.
  int polygon(std::initializer_list<dpoint> points, bool fresh = false) {
    std::vector<int> js;
    for (const dpoint& p : points) js.push_back(joint(p.x, p.y));
    int l = d.loops.new_loop();
    for (size_t i = 0; i < js.size(); ++i) {
      int a = js[i], b = js[(i + 1) % js.size()];
      int e = fresh ? fresh_line(a, b) : line(a, b);
      d.loops.add_edge(l, e);
      d.edges(e < 0 ? -e : e).bloops.push_unique(l);
    }
    return l;
  }
  int region(int kind, std::initializer_list<int> loop_numbers) {
    int r = d.regions.new_region(kind, 0, 1);
    for (int l : loop_numbers) d.regions(r).loops.push(l);
    d.regions(r).variable_flags.resize(rec->n_vars, -1);
    d.regions(r).variable_flags.fill(1);
    if (kind == excludereg) d.exclude_regions.push(r);
    if (kind == featurereg)
      for (int l : loop_numbers) {
        const lvector& path = d.loops(l).loop_edges;
        for (int k = 1; k <= path.length(); ++k) d.edges(path[k] < 0 ? -path[k] : path[k]).flags |= edge_feature;
      }
    return r;
  }
  // The tag of one condition (kind, value) for variable v, as the reader files it.
  int tag(int kind, int v, double value, int priority = 0) {
    bcvector& table = rec->formulas->bc_table;
    tree* t = compose(value);
    int bc = bcs::unique_bc(table, t, kind, v, priority);
    if (table.items[bc]->formula != t) trees::destruct(t);
    nvector vec(rec->n_vars, rec->n_vars);
    vec.fill(0);
    vec[v] = static_cast<uint16_t>(bc);
    return bcs::add_tag(table, vec);
  }
  int bc_kind(int tag_number, int v) const {
    const bcvector& table = rec->formulas->bc_table;
    if (tag_number <= 0) return nobc;
    int bc = table.tags[tag_number][v];
    return bc ? table.items[bc]->kind : nobc;
  }
  double bc_value(int tag_number, int v) const {
    const bcvector& table = rec->formulas->bc_table;
    return table.items[table.tags[tag_number][v]]->formula->rvalue;
  }
  // The live edge between two joints (either way), 0 when none.
  int edge_between(int a, int b) const {
    for (int i = 1; i <= d.edges.used; ++i) {
      const edgerec& e = d.edges(i);
      if ((e.from_joint == a && e.to_joint == b) || (e.from_joint == b && e.to_joint == a)) return i;
    }
    return 0;
  }
  int live_edges() const {
    int n = 0;
    for (int i = 1; i <= d.edges.used; ++i) n += d.edges(i).live() ? 1 : 0;
    return n;
  }

  // A script position, as the reader gives its joints, edges and trees.
  textlocator at(int line, int column = 1) { return textlocator{&script, column, line}; }

  textfile script;
  test_owner owner;
  RecordingFrontend frontend;
  std::unique_ptr<pderec> rec;
  domain& d;
};
