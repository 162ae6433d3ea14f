// Numeric evaluation context of expression trees.
#pragma once

class evaluator {
 public:
  evaluator();
  ~evaluator();
  evaluator(const evaluator&) = delete;
  evaluator& operator=(const evaluator&) = delete;
};
