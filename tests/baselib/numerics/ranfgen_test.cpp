// Uniform random generator: reproducible seeding, range, spread and shared use.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "baselib/numerics/ranfgen.h"

namespace {

std::vector<double> draw(ranfgen& g, int n) {
  std::vector<double> v(n);
  for (double& x : v) x = g.next();
  return v;
}

}  // namespace

TEST(Ranfgen, SameSeedSameSequence) {
  ranfgen a, b;
  a.seed(12345);
  b.seed(12345);
  EXPECT_EQ(draw(a, 1000), draw(b, 1000));
  b.seed(12346);
  a.seed(12345);
  EXPECT_NE(draw(a, 100), draw(b, 100));
  // Reseeding restarts the sequence.
  a.seed(7);
  std::vector<double> first = draw(a, 50);
  a.seed(7);
  EXPECT_EQ(draw(a, 50), first);
}

TEST(Ranfgen, SeedIsTakenUnsignedModuloTheFirstPeriod) {
  // (s + 54772) wraps in 32 bits before the remainder: 2^32 - 1 acts as 259199.
  ranfgen a, b;
  a.seed(4294967295u);
  b.seed(259199);
  EXPECT_EQ(draw(a, 200), draw(b, 200));
  a.seed(5);
  b.seed(5 + 259200);
  EXPECT_EQ(draw(a, 200), draw(b, 200));
}

TEST(Ranfgen, DeviatesFillTheUnitIntervalEvenly) {
  ranfgen g;
  g.seed(2024);
  constexpr int kDraws = 200000;
  int bins[10] = {};
  double sum = 0;
  for (int i = 0; i < kDraws; ++i) {
    double r = g.next();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    sum += r;
    ++bins[static_cast<int>(r * 10)];
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.005);
  for (int b : bins) EXPECT_NEAR(b, kDraws / 10, kDraws / 100);
}

TEST(Ranfgen, ProgramWideGeneratorReseeds) {
  ranf_seed(99);
  std::vector<double> first;
  for (int i = 0; i < 20; ++i) first.push_back(ranf());
  ranfgen g;
  g.seed(99);
  EXPECT_EQ(draw(g, 20), first);
}

// Mended unsafe behaviour: concurrent draws on one generator used to race on its
// state. Serialised, the threads share out exactly the single-threaded sequence.
TEST(Ranfgen, ConcurrentDrawsShareOutTheSequence) {
  constexpr int kThreads = 4, kEach = 20000;
  ranfgen shared, single;
  shared.seed(31337);
  single.seed(31337);
  std::vector<std::vector<double>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] { got[t] = draw(shared, kEach); });
  for (auto& th : threads) th.join();
  std::vector<double> all;
  for (auto& v : got) all.insert(all.end(), v.begin(), v.end());
  std::vector<double> want = draw(single, kThreads * kEach);
  std::sort(all.begin(), all.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(all, want);
}
