// The worker's engine record: empty at construction, hung on a worker's record.
#include <gtest/gtest.h>

#include <memory>

#include "baselib/runtime/bthread.h"
#include "baselib/runtime/threadrec.h"
#include "engine/expr/mrvntls.h"
#include "engine/record/pderec.h"
#include "support/problem_stand_ins.h"

// Follows the engine record that hangs on each thread's record. One test checks that memory taken
// by its buffers is given back, one that three pool workers each hold a different record until
// they delete it themselves, and one that constructing a problem record binds it to the current
// thread's engine and destroying it clears those pointers.
TEST(EngineRecord, EmptyAtConstructionAndAccountingBalances) {
  int64_t before = thread_record()->allocated_bytes;
  {
    mrvnTLS rec;
    EXPECT_EQ(rec.problem, nullptr);
    for (auto& v : rec.work) {
      EXPECT_EQ(v.length(), 0);
      EXPECT_EQ(v.capacity(), 0);
    }
    // Gives the record a buffer to free; without one, equal byte counts before and after would say
    // nothing about its destructor.
    rec.work[0].create(10, 0);
  }
  EXPECT_EQ(thread_record()->allocated_bytes, before);
}

TEST(EngineRecord, EachWorkerHasItsOwn) {
  ServiceThreadVector pool(3, stdout, stdout);
  pool.for_ranges(3, "servicestartup", [](int, int, int) {
    threadrec* r = thread_record();
    if (!r->engine) r->engine = new mrvnTLS();
  });
  for (int i = 1; i <= 3; ++i) {
    ASSERT_NE(pool.worker(i)->record()->engine, nullptr);
    for (int j = 1; j < i; ++j) EXPECT_NE(pool.worker(i)->record()->engine, pool.worker(j)->record()->engine);
  }
  // The workers do the deleting because thread_record() yields the caller's own record. The
  // pointer is cleared too, or the check below would find it dangling.
  pool.for_ranges(3, "serviceshutdown", [](int, int, int) {
    threadrec* r = thread_record();
    delete r->engine;
    r->engine = nullptr;
  });
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(pool.worker(i)->record()->engine, nullptr);
}

// Listings read the name lists through the engine record: a record that goes must
// not leave it pointing into freed memory.
TEST(EngineRecord, AProblemRecordThatGoesUnbindsItsThread) {
  test_owner owner;
  auto rec = std::make_unique<pderec>(&owner, bstring("p"), bstring("."), 1, false);
  mrvnTLS* engine = mrvnTLS::of_thread();
  EXPECT_EQ(engine->problem, rec.get());
  EXPECT_EQ(engine->var_names, &rec->var_names);
  rec.reset();
  EXPECT_EQ(engine->problem, nullptr);
  EXPECT_EQ(engine->var_names, nullptr);
  EXPECT_EQ(engine->evaluators[0].problem, nullptr);
}
