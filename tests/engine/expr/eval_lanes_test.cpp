// Point values of a tree at all the points of a cell at once against the walk point by
// point: the same bits and status bits for every operator and function they take, on
// operands that differ by point and operands the same at every point; the walk left to
// itself, with its messages, wherever they do not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "engine/expr/basisinfo.h"
#include "support/capture_log.h"
#include "support/raised.h"

using namespace tb;

namespace {

const std::vector<dpoint3> kTriangle = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}};
const std::vector<dpoint3> kTet = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 3}};

tree* n1(treeops op, int value, tree* a) {
  tree* t = new tree(op, static_cast<short>(value));
  t->child1 = a;
  return t;
}

struct lane_case {
  const char* name;
  std::function<tree*(bstring& u, int iu, int ip)> make;
};

class PointLanes : public EvalFixture {
 protected:
  // A cell of the basis with its volume points; U has a value on each of its nodes.
  void cell(int basis, const std::vector<dpoint3>& vertices) {
    element& e = engine->elements[0];
    straight_cell(e, basis, vertices);
    ev->set_quadrature(e.dim, basisinfo.order[basis]);
    ev->volume_points(e, basis);
  }
  // The walk at each point with the status bits it leaves; "" or the message it stops with.
  std::string walk(tree* t, std::vector<double>& v) {
    v.clear();
    return raised_text([&] {
      for (int k = 1; k <= ev->nvol; ++k) {
        ev->cur_loc = &ev->vol_locs[k];
        v.push_back(ev->eval(t));
      }
    });
  }
};

}  // namespace

TEST_F(PointLanes, EveryOperatorTheyTakeGivesTheWalksBitsAndStatus) {
  // Arguments stay inside each function's domain except where a recorded fault is meant.
  auto x = [] { return coord(1); };
  auto y = [] { return coord(2); };
  auto small = [x] { return mul(num(0.3), x()); };  // in [0, 0.6]
  std::vector<lane_case> cases = {
      {"x + y - z", [&](bstring&, int, int) { return sub(add(x(), y()), coord(3)); }},
      {"t * vol", [](bstring&, int, int) { return mul(coord(4), new tree(voljac, 0)); }},
      {"u, du/dx, d2u/dxdy", [](bstring& u, int iu, int) {
         return add(var(u, iu), mul(var(u, iu, 1), var(u, iu, 2, 1)));
       }},
      {"parameter", [y](bstring& u, int, int ip) { return mul(par(u, ip), y()); }},
      {"x / y (guarded where y = 0)", [&](bstring&, int, int) { return op2(divop, x(), sub(y(), y())); }},
      {"x / (y + 1)", [&](bstring&, int, int) { return op2(divop, x(), add(y(), num(1))); }},
      {"x mod 0.3", [&](bstring&, int, int) { return op2(modop, x(), num(0.3)); }},
      {"x ^ 2.5", [&](bstring&, int, int) { return op2(powerop, x(), num(2.5)); }},
      {"atan2(y - 0.5, x - 1)", [&](bstring&, int, int) {
         return op2(atan2op, sub(y(), num(0.5)), sub(x(), num(1)));
       }},
      {"uramp(x - 1, y - 0.2)", [&](bstring&, int, int) {
         return op2(urampf, sub(x(), num(1)), sub(y(), num(0.2)));
       }},
  };
  for (treeops op : {ltnop, leqop, equop, neqop, geqop, gtrop, logor, logand})
    cases.push_back({treeops_display_name(op), [&, op](bstring&, int, int) {
                       return op2(op, sub(x(), num(0.5)), sub(y(), num(0.25)));
                     }});
  struct unary_case {
    treeops op;
    int value;
  };
  const unary_case unaries[] = {
      {negateop, 0}, {intpower, 3}, {square, 0}, {sqrtop, 0}, {absop, 0}, {acosop, 0}, {asinop, 0},
      {atanop, 0},   {besjop, 1},   {besyop, 0}, {besiop, 2}, {beskop, 1}, {cosop, 0},  {coshop, 0},
      {erfcop, 0},   {erfop, 0},    {expop, 0},  {log10op, 0}, {logop, 0}, {recipop, 0}, {signop, 0},
      {sinop, 0},    {sinhop, 0},   {tanop, 0},  {tanhop, 0},  {ustepf, 0}, {lognot, 0}, {passive, 0},
      {gammaop, 0},  {eifun, 0},    {expint, 2}, {fuzzop, 1},
  };
  for (const unary_case& c : unaries)
    cases.push_back({treeops_display_name(c.op), [&, c](bstring&, int, int) {
                       return n1(c.op, c.value, add(small(), num(0.1)));
                     }});
  cases.push_back({"sqrt(x - 1): a negative root recorded", [&](bstring&, int, int) {
                     return op1(sqrtop, sub(x(), num(1)));
                   }});
  // Operands the same at every point: worked out once for all of them.
  cases.push_back({"exp(-2 t) sin(x)", [&](bstring&, int, int) {
                     return mul(op1(expop, mul(num(-2), coord(4))), op1(sinop, x()));
                   }});
  cases.push_back({"sqrt(t - 1) / (t - t) + y", [&](bstring&, int, int) {
                     return add(op2(divop, op1(sqrtop, sub(coord(4), num(1))), sub(coord(4), coord(4))), y());
                   }});
  bstring un("u");
  const int ip = add_param(add(coord(1), coord(4)));
  for (int basis : {tri6, tet10}) {
    SCOPED_TRACE(basis);
    const int iu = add_variable(0, {0.5, -1, 2, 0.25, 3, -0.75, 1.5, 0.125, -2, 1});
    cell(basis, basis == tri6 ? kTriangle : kTet);
    ev->time = 0.375;
    for (const lane_case& c : cases) {
      SCOPED_TRACE(c.name);
      owned t(c.make(un, iu, ip));
      std::vector<double> plain;
      ev->status = 0;
      ASSERT_EQ(walk(t.t, plain), "<none>");
      const uint8_t walked = ev->status;
      ev->status = 0;
      ASSERT_TRUE(ev->point_lanes(t.t, ev->vol_locs, ev->nvol));
      EXPECT_EQ(ev->status, walked);
      for (int k = 0; k < ev->nvol; ++k)
        EXPECT_EQ(std::bit_cast<uint64_t>(ev->lane_values[k]), std::bit_cast<uint64_t>(plain[k])) << k;
      double s = 0;
      for (int k = 1; k <= ev->nvol; ++k) s += ev->vol_locs[k].weight * plain[k - 1];
      EXPECT_EQ(std::bit_cast<uint64_t>(ev->volume_integral(t.t)), std::bit_cast<uint64_t>(s));
    }
  }
}

TEST_F(PointLanes, TreesWithEffectsOrStopsAreLeftToTheWalk) {
  auto x = [] { return coord(1); };
  const lane_case cases[] = {
      {"IF", [&](bstring&, int, int) { return ifthen3(num(1), num(2), x()); }},
      {"MIN", [&](bstring&, int, int) { return op2(minop, x(), num(1)); }},
      {"MAX", [&](bstring&, int, int) { return op2(maxop, x(), num(1)); }},
      {"RANDOM", [&](bstring&, int, int) { return op1(randomf, x()); }},
      {"LN(x - 0.5), negative at some points", [&](bstring&, int, int) {
         return op1(logop, sub(x(), num(0.5)));
       }},
      {"LN(x - 5) after a recorded root", [&](bstring&, int, int) {
         return add(op1(sqrtop, num(-1)), op1(logop, sub(x(), num(5))));
       }},
      {"LN(t - 1), the same at every point", [](bstring&, int, int) { return op1(logop, sub(coord(4), num(1))); }},
      {"a third derivative", [](bstring& u, int iu, int) {
         tree* t = var(u, iu, 1, 1);
         t->dsel3 = 1;
         return t;
       }},
  };
  bstring un("u");
  const int iu = add_variable(0, {0.5, -1, 2, 0.25, 3, -0.75});
  cell(tri6, kTriangle);
  CaptureLog log;
  for (const lane_case& c : cases) {
    SCOPED_TRACE(c.name);
    owned t(c.make(un, iu, 0));
    ev->status = 4;
    EXPECT_FALSE(ev->point_lanes(t.t, ev->vol_locs, ev->nvol));
    EXPECT_EQ(ev->status, 4);
    // The integral stops where the walk does, with its message.
    std::vector<double> plain;
    const std::string walked = walk(t.t, plain);
    EXPECT_EQ(raised_text([&] { ev->volume_integral(t.t); }), walked);
  }
}
