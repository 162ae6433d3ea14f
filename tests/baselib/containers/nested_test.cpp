// Nested vectors: creation, growth by moving inner headers, release, copies and printing.
#include <gtest/gtest.h>

#include <vector>

#include "baselib/containers/dvector2.h"
#include "baselib/containers/lvector2.h"
#include "support/capture_file.h"
#include "support/raised.h"
#include "support/vector_values.h"

namespace {
int64_t counter() { return thread_record()->allocated_bytes; }
}  // namespace

// The operations an inner family lacks are absent from its nested forms.
template <class V>
concept has_zaxpy = requires(V& a, typename V::value_type s) { a.zaxpy(s, a, a); };
template <class V>
concept has_pool_forms = requires(V& a, ServiceThreadVector* p) {
  a.add(a, p);
  a.copy_each(a, p);
};
static_assert(has_zaxpy<dvector2> && has_zaxpy<dvector3> && !has_zaxpy<lvector2> && !has_zaxpy<lvector4>);
static_assert(has_pool_forms<dvector2> && !has_pool_forms<dvector3> && !has_pool_forms<lvector2>);

TEST(Nested, CreateCountsInnerHeaders) {
  int64_t start = counter();
  {
    dvector2 empty;
    EXPECT_EQ(empty.items, nullptr);
    EXPECT_EQ(counter(), start);

    dvector2 v(2, 5);
    EXPECT_EQ(v.len, 2);
    EXPECT_EQ(v.cap, 5);
    EXPECT_EQ(counter() - start, int64_t(6 * sizeof(dvector)));
    v[5].push(1.0);  // every inner vector up to the capacity is usable
    EXPECT_EQ(counter() - start, int64_t(6 * sizeof(dvector) + 9 * sizeof(double)));
  }
  EXPECT_EQ(counter(), start);
}

TEST(Nested, GrowingMovesInnerHeadersWithoutCopyingValues) {
  dvector2 v(5, 0);
  set_values(v[3], {1, 2, 3});
  double* storage = v[3].buf;
  int64_t before = counter();
  v.resize(7, 0);
  EXPECT_EQ(v.cap, 7);
  EXPECT_EQ(v[3].buf, storage);
  EXPECT_EQ(values_of(v[3]), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(counter() - before, int64_t((8 - 6) * sizeof(dvector)));
  v.resize(2, 0);  // shrinking keeps the inner vectors beyond the length
  v.resize(3, 0);
  EXPECT_EQ(v[3].buf, storage);
}

TEST(Nested, ReleaseFreesEveryLevel) {
  for (bool all : {true, false}) {
    int64_t start = counter();
    dvector3 v(2, 3);
    v[1].resize_all(4, 6);
    v[3].resize(2, 2);
    v[3][2].push(1.0);
    v.Release(all);
    EXPECT_EQ(v.items, nullptr);
    EXPECT_EQ(v.len, 0);
    EXPECT_EQ(counter(), start) << "all=" << all;
  }
}

TEST(Nested, InnerViewMakesReleaseFailButNotTheDestructor) {
  double outside[3] = {1, 2, 3};
  int64_t start = counter();
  {
    dvector2 v(2, 2);
    v[1].push(5.0);
    dvectorref view(outside, 3);
    v[2].move(view);  // an inner vector that views foreign storage
    EXPECT_EQ(raised_text([&] { v.Release(true); }), "Illegal dvector Reference Release");
    EXPECT_EQ(v.len, 2);  // the outer header is not reset
    // Destroying it afterwards frees what it owns and leaves the view alone
    // (fault mended: the failing release used to be thrown from a destructor).
  }
  EXPECT_EQ(counter(), start);
  EXPECT_EQ(outside[2], 3.0);
}

TEST(Nested, ResizeAllClearAndFill) {
  dvector2 v(2, 5);
  v.resize_all(3, 4);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(v[i].len, 4);
  v.fill(2.5);
  EXPECT_EQ(values_of(v[2]), (std::vector<double>(4, 2.5)));
  v[5].resize(7, -1);
  v.len = 2;
  v.clear();
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(v[i].len, 0);
  EXPECT_EQ(v.len, 2);

  lvector3 w;
  w.resize_all(2, 3);  // the deeper level gives each inner vector m inner vectors
  EXPECT_EQ(w[1].len, 3);
  EXPECT_EQ(w[2].len, 3);
  EXPECT_EQ(w[2][3].len, 0);
}

TEST(Nested, CopyCreateLikeAndArithmetic) {
  dvector2 a(2, 3), b, c;
  set_values(a[1], {1, 2});
  set_values(a[2], {3});
  b.copy(a);
  EXPECT_EQ(b.len, 2);
  EXPECT_EQ(values_of(b[1]), (std::vector<double>{1, 2}));
  c.create_like(a);
  EXPECT_EQ(c.cap, 3);
  EXPECT_EQ(c[1].len, 2);
  EXPECT_EQ(c[1].capacity(), a[1].capacity());
  EXPECT_EQ(c[1][2], 0.0);

  c.sum(a, b).mulc(2);
  EXPECT_EQ(values_of(c[1]), (std::vector<double>{4, 8}));
  c.zaxpy(-1, a, b);
  EXPECT_EQ(values_of(c[2]), (std::vector<double>{0}));
  set_values(b[2], {1, 1});
  EXPECT_EQ(raised_text([&] { c.zaxpy(1, a, b); }), "Length Error 1:2 in dvector::zaxpy");

  ServiceThreadVector pool(3, stdout, stdout);
  dvector2 d;
  d.copy(a);
  d.add(a, &pool).divc(2, &pool);
  EXPECT_EQ(values_of(d[1]), (std::vector<double>{1, 2}));
  d.copy_each(b, &pool);
  EXPECT_EQ(values_of(d[2]), (std::vector<double>{1, 1}));
}

TEST(Nested, PrintedLabelsCompound) {
  CaptureFile f;
  dvector2 empty;
  empty.print(f.get(), "v", 4, 5);
  EXPECT_EQ(f.text(), "v(0)\n");

  CaptureFile g;
  lvector3 u(2, 0);
  u[1].resize(2, 0);
  u[1][1].push2(7, 8);
  u.print_labelled(g.get(), "u", 2, 8);
  EXPECT_EQ(g.text(), "u(2)\nu[1](2)\nu[1][1] 7 8\nu[2](0)\n");
}
