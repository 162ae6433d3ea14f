// The node limit's log line: said when the mesh comes to the limit, not again while it
// stays there, again after it fell below, and again in a later run of a record that
// took the same address.
#include "engine/solve/node_limit.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/record/pderec.h"
#include "support/problem_stand_ins.h"

namespace {

int count_of(const std::string& text, const std::string& line) {
  int n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(NodeLimit, TheLogSaysTheLimitOnceEachTimeTheMeshComesToIt) {
  test_owner owner;
  pderec rec(&owner, bstring("f"), bstring("/tmp/"), 1, true);
  rec.NODELIMIT = 100;
  const std::string line = "NODE LIMIT 100: NODELIMIT reached\n";
  struct step {
    int nodes;
    int64_t run_start;
    bool reached;
    int said;  // lines in the log so far
  };
  const step steps[] = {
      {50, 1000, false, 0}, {100, 1000, true, 1}, {120, 1000, true, 1},  // at the limit: once
      {50, 1000, false, 1}, {100, 1000, true, 2},                       // below and back
      {100, 2000, true, 3},                                             // a later run
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.nodes);
    owner.start = s.run_start;
    EXPECT_EQ(node_limit::reached(&rec, s.nodes), s.reached);
    EXPECT_EQ(count_of(owner.log, line), s.said) << owner.log;
  }
}
