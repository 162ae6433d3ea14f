// Matrix collections: the header vector, the pointer vector and the pool of work matrices.
#include "baselib/numerics/dmatrixpool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "baselib/runtime/threadrec.h"
#include "support/capture_log.h"
#include "support/raised.h"

namespace {
// Exercises three holders of many matrices: a pool lending work matrices, a vector storing matrix
// headers in place, and a vector of pointers. In the pool a matrix with zero rows is free, so
// returning one clears its rows but keeps its storage for the next borrower. Tests of release read
// the calling thread's byte count first and compare it once the collection has let go.
int64_t counter() { return thread_record()->allocated_bytes; }
}  // namespace

TEST(Dmatrixpool, LendsFreeMatricesAndKeepsTheirStorage) {
  dmatrixpool pool(0, 0);
  dmatrix* a = pool.get_work(2, 3);
  EXPECT_EQ(pool.capacity(), 8);  // a fresh pool grows to max(8, 0) slots
  EXPECT_EQ(pool.len, 1);
  EXPECT_EQ(a, pool[1]);
  dmatrix* b = pool.get_work(2, 3);
  EXPECT_NE(a, b);
  EXPECT_EQ(b->rows, 2);
  pool.return_work(a);
  EXPECT_EQ(a->rows, 0);
  EXPECT_EQ(a->size, 6);  // storage stays while free
  // The free matrix is taken although its 6 elements cannot hold 16; the header address stays the
  // same while the storage has to grow.
  dmatrix* c = pool.get_work(4, 4);
  EXPECT_EQ(c, a);
  EXPECT_EQ(c->rows, 4);
  EXPECT_EQ(c->cols, 4);

  dmatrix* zero = pool.get_work(0, 5);  // no rows: still free, handed out again
  EXPECT_EQ(pool.get_work(1, 5), zero);

  dmatrix stranger;
  stranger.Create(2, 2, 0);
  // A matrix the pool does not hold is left alone; treating it as returned would have set its rows
  // to 0.
  pool.return_work(&stranger);
  EXPECT_EQ(stranger.rows, 2);
}

TEST(Dmatrixpool, DeletingThePoolFreesEveryMatrixEvenOnLoan) {
  int64_t start = counter();
  {
    dmatrixpool pool(0, 0);
    pool.get_work(10, 10);
    pool.get_work(3, 3);
    pool.grow(1);
    // Evaluated from the left: 8 * 5 / 4 = 10, plus 8 gives 18 slots, and the last one already has
    // a matrix behind it.
    EXPECT_EQ(pool.capacity(), 8 * 5 / 4 + 8);
    EXPECT_NE(pool[pool.capacity()], nullptr);
  }
  EXPECT_EQ(counter(), start);
}

TEST(Dmatrixpool, ServesSeveralThreads) {
  dmatrixpool pool(0, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&pool, t] {
      for (int k = 0; k < 200; ++k) {
        dmatrix* m = pool.get_work(t + 1, 2);
        (*m)(t + 1, 2) = t;  // the borrower owns it until it is returned
        pool.return_work(m);
      }
    });
  for (auto& th : threads) th.join();
  // A thread holds one matrix at a time, so four threads need at most four; fewer suffice when
  // their loans do not overlap.
  EXPECT_LE(pool.len, 4);
}

TEST(Dmatrix2, GrowsByMovingHeaders) {
  int64_t start = counter();
  {
    dmatrix2 v;
    v.Create(2, 0);
    // Capacity 2 costs three headers, one more than the capacity.
    EXPECT_EQ(counter() - start, 3 * static_cast<int64_t>(sizeof(dmatrix)));
    v[1].Create(2, 2, 0);
    v[1](2, 2) = 5;
    double* storage = v[1].data;
    v.resize(1, 6);
    EXPECT_EQ(v.cap, 6);
    EXPECT_EQ(v.len, 1);
    // Growing relocates the header but not the elements, so a saved data pointer stays valid.
    EXPECT_EQ(v[1].data, storage);
    EXPECT_EQ(v[1](2, 2), 5);
    v.resize(4, 2);  // a smaller capacity only sets the length
    EXPECT_EQ(v.cap, 6);
    EXPECT_EQ(v.len, 4);
    v.resize_all(3, 3);
    EXPECT_EQ(v[1].rows, 3);
    EXPECT_EQ(v[3].cols, 3);

    dmatrix2 w;
    // Takes over length, capacity and shapes; the entry past the length gets no elements.
    w.create_like(v);
    EXPECT_EQ(w.len, 3);
    EXPECT_EQ(w.cap, 6);
    EXPECT_EQ(w[2].rows, 3);
    EXPECT_EQ(w[2](3, 3), 0);
    EXPECT_EQ(w[4].size, 0);
    w.Release(true);
    EXPECT_EQ(w.items, nullptr);
  }
  EXPECT_EQ(counter(), start);
}

TEST(Dmatrixv, OwningReleaseAndReferenceRefusals) {
  int64_t start = counter();
  dmatrixv v;
  v.create(2, 4);
  dmatrix m;
  m.Create(2, 2, 0);
  m.identity(0, 1);
  v.fill(m);
  EXPECT_EQ((*v[2])(2, 2), 1);
  v.release(true);
  EXPECT_EQ(v.buf, nullptr);
  // m lives outside any inner block, so it must be released by hand before the count can match.
  m.Release();
  EXPECT_EQ(counter(), start);

  v.create(1, 1);
  // Sets the reference mark by hand, which makes v refuse to free or regrow its array.
  v.capflag |= 1;
  EXPECT_EQ(raised_text([&] { v.release_array(); }), "Illegal dmatrixv Reference Release");
  CaptureLog log;
  EXPECT_EQ(raised_text([&] { v.resize(5, 5); }), "Illegal dmatrixv Reference Resize");
  EXPECT_NE(log.text().find("REF=1"), std::string::npos);
  // Removes the mark again so that v is an owner when it goes out of scope.
  v.capflag &= ~15;
}
