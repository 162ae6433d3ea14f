// Work-vector pools, pointer vectors of vectors and the tree-pointer vector.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "baselib/containers/dvectorv.h"
#include "baselib/containers/lvectorv.h"
#include "baselib/containers/pvector.h"
#include "baselib/runtime/bthread.h"
#include "support/capture_file.h"
#include "support/raised.h"

namespace {
// Bytes accounted to the calling thread, used to show that pools and pointer vectors release what
// they own.
int64_t counter() { return thread_record()->allocated_bytes; }
// Makes distinct pointer values such as 0x100 and 0x200. No tree stands behind them, so they may
// be stored and compared but not dereferenced.
tree* fake_tree(uintptr_t n) { return reinterpret_cast<tree*>(n * 256); }  // low byte clear
}  // namespace

TEST(DvectorPool, FirstBorrowGrowsToEightSlots) {
  int64_t start = counter();
  {
    dvectorpool pool(0, 0);
    dvector* v = pool.get_work(10, 0);
    EXPECT_EQ(pool.len, 1);
    EXPECT_EQ(pool.capacity(), 8);
    // Growing creates a vector object for every slot up to the capacity, not just for the one
    // being lent.
    for (int i = 1; i <= 8; ++i) EXPECT_NE(pool.buf[i], nullptr);
    EXPECT_EQ(v->len, 10);
    EXPECT_EQ(v->capacity(), 10);

    // Given back and borrowed again at the same size: the same vector, nothing allocated.
    (*v)[3] = 7.5;
    pool.put_work(v);
    // Length 0 is what marks a pooled vector as free, so giving it back resets the length but
    // keeps storage and contents.
    EXPECT_EQ(v->len, 0);
    int64_t before = counter();
    EXPECT_EQ(pool.get_work(10, 10), v);
    EXPECT_EQ(counter(), before);
    // A borrower gets the old values back unchanged, so it must not expect a zeroed vector.
    EXPECT_EQ((*v)[3], 7.5);

    // A request of length 0 returns a free vector that stays free.
    pool.put_work(v);
    EXPECT_EQ(pool.get_work(0, 5), v);
    EXPECT_EQ(v->len, 0);
    // The zero-length request above did not reserve the vector, so the next real request receives
    // the same one.
    EXPECT_EQ(pool.get_work(2, 0), v);
  }
  EXPECT_EQ(counter(), start);  // every pooled vector went with the pool
}

TEST(DvectorPool, NinthConcurrentBorrowGrowsThePool) {
  int64_t start = counter();
  {
    lvectorpool pool(0, 0);
    std::set<lvector*> lent;
    for (int k = 1; k <= 8; ++k) lent.insert(pool.get_work(1, 0));
    EXPECT_EQ(pool.capacity(), 8);
    lvector* ninth = pool.get_work(1, 0);
    lent.insert(ninth);
    // A set drops duplicates, so nine members mean that no vector was lent twice.
    EXPECT_EQ(lent.size(), 9u);
    // The usual growth rule applies to the pool's slots: 8 + 8/4 + 8 = 18.
    EXPECT_EQ(pool.capacity(), 18);
    EXPECT_EQ(pool.len, 9);
    for (int i = 10; i <= 18; ++i) {
      ASSERT_NE(pool.buf[i], nullptr);
      // Vectors for the new slots exist but hold no storage until they are borrowed.
      EXPECT_EQ(pool.buf[i]->capacity(), 0);
    }
  }
  EXPECT_EQ(counter(), start);
}

TEST(LvectorPool, FreedVectorIsLentAgainWithItsStorage) {
  lvectorpool pool(0, 0);
  lvector* a = pool.get_work(5, 5);
  lvector* b = pool.get_work(5, 5);
  EXPECT_NE(a, b);
  pool.put_work(a);
  lvector stranger;
  pool.put_work(&stranger);  // not in the pool: left alone
  // The second vector is still lent, so the freed one is chosen; its capacity of 5 covers the
  // request for 3.
  EXPECT_EQ(pool.get_work(3, 0), a);
  EXPECT_EQ(a->len, 3);
  EXPECT_EQ(a->capacity(), 5);
}

namespace {
// Borrows, fills with its own mark, checks the mark survived, gives back.
class borrower : public BThread {
 public:
  borrower(dvectorpool* pool, int mark) : BThread(stdout, stdout), pool_(pool), mark_(mark) {}
  // Counts elements that did not hold this thread's mark; the test reads it after the thread has
  // finished.
  std::atomic<int> clashes{0};

 protected:
  void xrun() override {
    for (int round = 0; round < 300; ++round) {
      // Lengths cycle through 64 to 70, so a returned vector often has to serve a slightly
      // different size.
      dvector* v = pool_->get_work(64 + round % 7, 0);
      v->fill(mark_);
      // Rereading the vector many times keeps it in use long enough for a second borrower's
      // different mark to be seen.
      for (int spin = 0; spin < 50; ++spin)
        for (int i = 1; i <= v->len; ++i)
          if ((*v)[i] != mark_) ++clashes;
      pool_->put_work(v);
    }
  }

 private:
  dvectorpool* pool_;
  int mark_;
};
}  // namespace

TEST(DvectorPool, LentVectorIsUsedByItsBorrowerAlone) {
  dvectorpool pool(0, 0);
  std::vector<std::unique_ptr<borrower>> threads;
  for (int t = 1; t <= 6; ++t) threads.emplace_back(std::make_unique<borrower>(&pool, t));
  for (auto& t : threads) t->start();
  // All threads are joined before the counts are read and before the pool they point to goes away.
  for (auto& t : threads) t->wait();
  for (auto& t : threads) EXPECT_EQ(t->clashes.load(), 0);
  // At most six vectors are out at once, and free ones are reused before another slot is opened,
  // so the used length cannot pass six.
  EXPECT_LE(pool.len, 6);
}

TEST(Dvectorv, OwningReleaseGrowAndCopyToEach) {
  int64_t start = counter();
  dvectorv stack;
  stack.create(0, 0);
  stack.grow(0);
  EXPECT_EQ(stack.capacity(), 8);
  // The length selects how many of the eight vectors take part in the copy, here the first three.
  stack.len = 3;
  dvector v;
  v.push2(1, 2);
  stack.copy_to_each(v);
  EXPECT_EQ((*stack.buf[3])[2], 2.0);
  // With true the pointed vectors are deleted along with the pointer array.
  stack.release(true);
  EXPECT_EQ(stack.capacity(), 0);
  v.release();
  EXPECT_EQ(counter(), start);

  // Without ownership the pointed vectors stay.
  dvector kept;
  kept.push(4);
  stack.create(1, 1);
  // This vector lives on the stack, so the release below must be told not to delete it.
  stack.buf[1] = &kept;
  stack.release(false);
  EXPECT_EQ(kept[1], 4.0);
}

TEST(Lvectorv, ListOfPointers) {
  lvector a, b;
  lvectorv l;
  // A null pointer is refused with position 0 and not stored: the later push_unique finds its
  // match at position 3.
  EXPECT_EQ(l.push_unique(nullptr), 0);
  l.push3(&a, nullptr, &b);
  EXPECT_EQ(l.push_unique(&b), 3);
  // Closes the gap left by the null pointer and returns the list itself, so calls can be chained.
  EXPECT_EQ(&l.compact(), &l);
  EXPECT_EQ(l.len, 2);
  EXPECT_EQ(l.buf[2], &b);
  l.insert_sorted(&a);  // present: unchanged
  EXPECT_EQ(l.len, 2);
  l.release(false);
  EXPECT_EQ(l.buf, nullptr);
}

TEST(Pvector, FindOrAddNumbersSubexpressions) {
  tree *a = fake_tree(1), *b = fake_tree(2), *c = fake_tree(3), *d = fake_tree(4);
  pvector p;
  p.push(a);
  p.push(nullptr);
  p.push(b);
  // The tree is not in the list, so it takes the null slot at position 2 instead of lengthening
  // it.
  EXPECT_EQ(p.find_or_add(c), 2);
  EXPECT_EQ(p.buf[2], c);
  EXPECT_EQ(p.find_or_add(b), 3);
  EXPECT_EQ(p.find_or_add(nullptr), 0);
  EXPECT_EQ(p.find_or_add(d), 4);
  EXPECT_EQ(p.len, 4);
  p.Release();

  CaptureFile f;
  p.print(f.get(), "cse", 4);
  EXPECT_EQ(f.text(), "\n        cse\n    1 | \n");
}

TEST(Pvector, CorruptSlotZeroIsReportedOnce) {
  int64_t start = counter();
  {
    pvector p;
    p.Create(2, 4);
    EXPECT_EQ(counter() - start, int64_t(5 * sizeof(tree*)));
    p.buf[0] = fake_tree(1);  // the low byte is clear: not examined as corrupt
    EXPECT_EQ(raised_text([&] { p.Release(); }), "<none>");
    p.Resize(1, 3);
    // 0x11 has a nonzero low byte, which is what the slot-0 check looks at.
    p.buf[0] = reinterpret_cast<tree*>(uintptr_t(0x11));
    EXPECT_EQ(raised_text([&] { p.Release(); }), "pvector zero store!");
    EXPECT_EQ(p.len, 1);  // not freed, header unchanged
    p.buf[0] = reinterpret_cast<tree*>(uintptr_t(0x11));
    // its destructor reports and still frees
  }
  EXPECT_EQ(counter(), start);
}
