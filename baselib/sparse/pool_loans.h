// Work vectors borrowed from a vector pool and handed back on every way out,
// including an exception passing through the borrower.
#pragma once
#include <array>
#include <vector>

#include "baselib/containers/dvectorv.h"

class pool_loans {
 public:
  explicit pool_loans(dvectorpool* pool) : pool_(pool) {}
  ~pool_loans() { give_back(); }
  pool_loans(const pool_loans&) = delete;
  pool_loans& operator=(const pool_loans&) = delete;

  // Borrows a vector of length n (capacity at least n).
  dvector* take(int n) {
    dvector* v = pool_->get_work(n, n);
    if (count_ < static_cast<int>(inline_.size())) inline_[count_] = v;
    else more_.push_back(v);
    ++count_;
    return v;
  }
  // Returns every borrowed vector to the pool.
  void give_back() noexcept {
    for (int k = 0; k < count_; ++k) pool_->put_work(k < static_cast<int>(inline_.size()) ? inline_[k] : more_[k - inline_.size()]);
    count_ = 0;
    more_.clear();
  }
  int count() const { return count_; }

 private:
  dvectorpool* pool_;
  std::array<dvector*, 32> inline_{};
  std::vector<dvector*> more_;
  int count_ = 0;
};
