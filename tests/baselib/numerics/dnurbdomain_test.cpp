// Empty states of the spline domain records and the release of what they grew.
#include "baselib/numerics/dnurbdomain.h"

#include <gtest/gtest.h>

#include "baselib/runtime/threadrec.h"

// Checks that newly built spline domain and workspace records are empty and that destroying them
// returns what their vectors grew. The thread's byte count is read first, seen to rise after two
// resizes, and compared again once the inner block has ended both records.
TEST(NurbRecords, ConstructedEmptyAndReleasedWhole) {
  threadrec* rec = thread_record();
  int64_t start = rec->allocated_bytes;
  {
    dNurbDomain2 d;
    for (dNurbDomain* dom : {&d.u, &d.v}) {
      EXPECT_EQ(dom->wrap, 0);
      EXPECT_EQ(dom->degree, 0);
      EXPECT_EQ(dom->ncoef, 0);
      EXPECT_EQ(dom->nspan, 0);
      EXPECT_EQ(dom->hint, 0);
      for (dKnotVector* k : {&dom->knots, &dom->recip1, &dom->recip2, &dom->recip3}) {
        EXPECT_EQ(k->buf, nullptr);
        EXPECT_EQ(k->length(), 0);
        EXPECT_EQ(k->capacity(), 0);
        EXPECT_EQ(k->base, 0);
      }
    }
    d.u.knots.resize(7);
    d.v.recip3.resize(3);
    EXPECT_GT(rec->allocated_bytes, start);

    dnurbworkspace w;
    EXPECT_EQ(w.w1.length(), 0);
    EXPECT_EQ(w.w4.buf, nullptr);
    w.w2.resize(5);
  }
  EXPECT_EQ(rec->allocated_bytes, start);
}
