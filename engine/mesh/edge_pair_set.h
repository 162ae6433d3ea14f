// A set of unordered node pairs (mesh edges) with lookups in constant time: the edges
// the quality scans removed, asked about for every triangle they would make.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

class edge_pair_set {
 public:
  void clear() {
    if (used_ > 0) std::fill(slots_.begin(), slots_.end(), 0);
    used_ = 0;
  }
  bool contains(int a, int b) const {
    if (used_ == 0) return false;
    const uint64_t key = key_of(a, b);
    for (size_t i = home(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == key) return true;
      if (slots_[i] == 0) return false;
    }
  }
  void insert(int a, int b) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    if (place(key_of(a, b))) ++used_;
  }

 private:
  // Node numbers start at 1, so no key is 0, the empty slot's.
  static uint64_t key_of(int a, int b) {
    const uint32_t lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
    return static_cast<uint64_t>(hi) << 32 | lo;
  }
  size_t home(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
  }
  bool place(uint64_t key) {
    for (size_t i = home(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == key) return false;
      if (slots_[i] == 0) {
        slots_[i] = key;
        return true;
      }
    }
  }
  void grow() {
    std::vector<uint64_t> old(std::max<size_t>(64, 2 * slots_.size()), 0);
    old.swap(slots_);
    for (uint64_t key : old)
      if (key != 0) place(key);
  }

  std::vector<uint64_t> slots_;
  size_t used_ = 0;
};
