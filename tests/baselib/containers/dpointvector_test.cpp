// Point vectors: tolerance push, axis ordering, interpolation, printing and the model's life cycle.
#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dpointvector2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/containers/dvector.h"
#include "baselib/runtime/bstring.h"
#include "support/capture_file.h"
#include "support/raised.h"
#include "support/vector_values.h"

namespace {

// Checks vectors of two-, three- and four-coordinate points, and the nested lists built from them,
// against small worked cases. Elements are numbered from 1, with a spare slot for index 0 that
// shows up in the byte counts. Expected print texts take their numbers from the helper here, which
// formats through bstring, so those cases pin down the layout around the numbers and not the
// number format itself. Storage cases compare the thread's byte counter before and after a scope.
std::string num(double v, int digits) {
  bstring t;
  t.from_real(v, digits, false, false);
  return t.c_str();
}

// An ascending knot vector of the given values.
struct knots : dvector {
  // Pushes the values in the order given without sorting or checking, so the caller must list them
  // ascending.
  knots(std::initializer_list<double> xs) {
    for (double x : xs) push(x);
  }
};

}  // namespace

TEST(PointVectors, PushNearMatchesWithinTheToleranceBoxOnly) {
  dpointvector v;
  v.push({0, 0});
  v.push({1.05, 0.95});
  // Returns the number of the matching point, or of the newly appended one. Both coordinates
  // differ by about 0.05, below 0.1, so point 2 matches and the length stays 2.
  EXPECT_EQ(v.push_near({1, 1}, 0.1), 2);
  EXPECT_EQ(v.len, 2);
  // |1.05 - 1| is not strictly below 0.05.
  EXPECT_EQ(v.push_near({1, 1}, 0.05), 3);
  EXPECT_EQ(v.len, 3);
  // Tolerance 0 appends even an identical point; a NaN never matches.
  EXPECT_EQ(v.push_near({0, 0}, 0), 4);
  EXPECT_EQ(v.push_near({NAN, 0}, 1e9), 5);
  // Per coordinate, not a distance: the corner of the square still matches.
  EXPECT_EQ(v.push_near({0.09, 0.09}, 0.1), 1);

  dpoint3vector w;
  w.push({0, 0, 0});
  EXPECT_EQ(w.push_near({0.01, 0.01, 0.5}, 0.1), 2);  // z differs
  EXPECT_EQ(w.push_near({0.01, 0.01, 0.01}, 0.1), 1);
}

TEST(PointVectors, SortIndexByXOrElseByY) {
  dpointvector v;
  v.push({3, 0});
  v.push({1, 5});
  v.push({2, 4});
  lvector perm;
  v.sort_index(perm, 1);
  // The permutation holds element numbers, smallest x first: x = 1 is element 2, x = 2 is element
  // 3 and x = 3 is element 1. The points themselves are not moved.
  EXPECT_EQ(values_of(perm), (std::vector<int>{2, 3, 1}));
  v.sort_index(perm, 2);
  EXPECT_EQ(values_of(perm), (std::vector<int>{1, 3, 2}));

  // There is no ordering by z: axis 3 orders by y.
  dpoint3vector w;
  w.push({0, 2, -5});
  w.push({0, 1, 9});
  w.sort_index(perm, 3);
  // Ordering by z would give {1, 2}, since -5 comes before 9; the y values 2 and 1 give {2, 1}.
  EXPECT_EQ(values_of(perm), (std::vector<int>{2, 1}));

  dpointvector empty;
  empty.sort_index(perm, 1);
  // The earlier two entries of perm must go, or a caller would index points that do not exist.
  EXPECT_EQ(perm.len, 0);
}

TEST(PointVectors, InterpolateClampsOutsideAndIsLinearInside) {
  dpoint3vector v;
  v.push({0, 0, 0});
  v.push({10, 0, 0});
  v.push({10, 20, -4});
  // The knots are unevenly spaced so that the interval width matters: x = 2 lies halfway between 1
  // and 3 and gives (10, 10, -2). Values before 0 or after 3 take the first or last point.
  knots k{0, 1, 3};
  int hint = 0;
  struct {
    double x, ex, ey, ez;
  } cases[] = {{-1, 0, 0, 0}, {0, 0, 0, 0}, {0.25, 2.5, 0, 0}, {1, 10, 0, 0}, {2, 10, 10, -2}, {3, 10, 20, -4},
               {7, 10, 20, -4}};
  for (auto c : cases) {
    dpoint3 p = v.interpolate(c.x, k, &hint);
    EXPECT_DOUBLE_EQ(p.x, c.ex) << c.x;
    EXPECT_DOUBLE_EQ(p.y, c.ey) << c.x;
    EXPECT_DOUBLE_EQ(p.z, c.ez) << c.x;
  }

  dpoint4vector w;
  w.push({0, 0, 0, 1});
  w.push({4, 8, 12, 3});
  // The hint may be null. The fourth coordinate is interpolated like the others: halfway between 1
  // and 3 is 2.
  dpoint4 q = w.interpolate(0.5, knots{0, 1}, nullptr);
  EXPECT_EQ(q.x, 2);
  EXPECT_EQ(q.y, 4);
  EXPECT_EQ(q.z, 6);
  EXPECT_EQ(q.w, 2);
}

TEST(PointVectors, ModelOperationsOnPoints) {
  int64_t start = thread_record()->allocated_bytes;
  {
    dpointvector v;
    // Popping an empty vector yields a zero point and leaves the length at 0 instead of going
    // negative.
    EXPECT_EQ(v.pop().x, 0);
    EXPECT_EQ(v.len, 0);
    v.push({1, 1});
    EXPECT_EQ(v.capacity(), 8);
    EXPECT_EQ(thread_record()->allocated_bytes - start, int64_t(9 * sizeof(dpoint)));
    // The points now are 1, 2, 4. Inserting 3 at position 3 gives 1, 2, 3, 4, and removing the
    // first leaves 2, 3, 4.
    v.push2({2, 2}, {4, 4});
    v.insert_at(3, {3, 3});
    v.remove_at(1);
    // Stops the test on a wrong length, because the lines below index up to element 3.
    ASSERT_EQ(v.len, 3);
    EXPECT_EQ(v[1].x, 2);
    EXPECT_EQ(v[2].x, 3);
    EXPECT_EQ(v[3].x, 4);
    dpoint last = v.pop();
    EXPECT_EQ(last.y, 4);

    dpoint4vector w(2, 0);
    EXPECT_EQ(thread_record()->allocated_bytes - start, int64_t(9 * sizeof(dpoint) + 3 * sizeof(dpoint4)));
    EXPECT_EQ(w[2].w, 0);
  }
  EXPECT_EQ(thread_record()->allocated_bytes, start);
}

TEST(PointVectors, ReferenceErrorsNameTheFamily) {
  dpoint3 storage[3] = {};
  dpoint3vector v;
  v.buf = storage;
  v.len = 2;
  // The capacity sits above the low four flag bits, here 2, and flag bit 1 marks storage the
  // vector does not own. Release and resize must both raise, even for a resize that shrinks.
  v.capflag = (2 << 4) | 1;
  EXPECT_EQ(raised_text([&] { v.release(); }), "Illegal dpoint3vector Reference Release");
  EXPECT_EQ(raised_text([&] { v.resize(1); }), "Illegal dpoint3vector Reference Resize");
  // The buffer is a local array, so the vector has to forget it before its destructor runs.
  v.buf = nullptr;
  v.len = 0;
  v.capflag = 0;
}

TEST(PointVectors, PrintWritesOnePointARow) {
  dpoint4vector w;
  w.push({1.5, -2, 3, 4});
  std::string text = capture_file([&](FILE* f) { w.print(f, "W", 8); });
  EXPECT_EQ(text, "\n        W\n    1 (" + num(1.5, 8) + "," + num(-2, 8) + "," + num(3, 8) + "," + num(4, 8) + ")\n");

  dpointvector v;
  v.push({0.25, 7});
  v.push({1, 2});
  text = capture_file([&](FILE* f) { v.print(f, "V", 6); });
  EXPECT_EQ(text, "\n        V\n    1 (" + num(0.25, 6) + "," + num(7, 6) + ")\n    2 (" + num(1, 6) + "," +
                      num(2, 6) + ")\n");

  // A single four-double point prints its first three coordinates only.
  text = capture_file([&](FILE* f) { dpoint4{1, 2, 3, 9}.print(f, "P", "", 8); });
  EXPECT_EQ(text, "P(" + num(1, 8) + "," + num(2, 8) + "," + num(3, 8) + ") ");
}

TEST(PointLists, ExtendOpensListsAndDropLastKeepsTheirPoints) {
  int64_t start = thread_record()->allocated_bytes;
  {
    dpointvector2 c;
    EXPECT_EQ(c.extend(), 1);
    EXPECT_EQ(c.cap, 8);
    // Nine headers for capacity 8, with index 0 included. A newly opened list takes no point
    // storage yet.
    EXPECT_EQ(thread_record()->allocated_bytes - start, int64_t(9 * sizeof(dpointvector)));
    for (int i = 2; i <= 8; ++i) EXPECT_EQ(c.extend(), i);
    EXPECT_EQ(c.cap, 8);
    c[8].push({1, 2});
    // The ninth list exceeds capacity 8, so the header array is reallocated at 16. List 8 was
    // given a point just before to show that it survives the move.
    EXPECT_EQ(c.extend(), 9);
    EXPECT_EQ(c.cap, 16);
    EXPECT_EQ(c[8].len, 1);  // headers moved, points kept

    c[9].push({5, 6});
    // Returns the new count. The dropped list keeps its length and points, so the next extend
    // opens it with (5, 6) still inside; code that needs an empty list must clear it first.
    EXPECT_EQ(c.drop_last(), 8);
    EXPECT_EQ(c.extend(), 9);
    ASSERT_EQ(c[9].len, 1);
    EXPECT_EQ(c[9][1].y, 6);

    dpointvector3 d;
    EXPECT_EQ(d.extend(), 1);
    d[1].extend();
    d[1][1].push({0, 0});
  }
  // The scope has ended, so points held three levels deep must be freed as well as the headers.
  EXPECT_EQ(thread_record()->allocated_bytes, start);
}

TEST(PointLists, PrintLabelsEachListWithoutACountLine) {
  dpointvector2 c;
  c.extend();
  c.extend();
  c[1].push({1, 2});
  std::string text = capture_file([&](FILE* f) { c.print(f, "c", 6); });
  // An empty list still gets its label, with no rows below it.
  EXPECT_EQ(text, "\n        c[1]\n    1 (" + num(1, 6) + "," + num(2, 6) + ")\n\n        c[2]\n");

  dpointvector3 d;
  d.extend();
  d[1].extend();
  text = capture_file([&](FILE* f) { d.print(f, "d", 6); });
  // The deeper form prints no heading for the outer level, just one label with both indices for
  // the inner list.
  EXPECT_EQ(text, "\n        d[1][1]\n");
}
