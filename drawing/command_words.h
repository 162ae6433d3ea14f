// The data words of one display-list command as the replays read them.
#pragma once
#include <bit>
#include <cstdint>

#include "baselib/containers/spoint.h"
#include "drawing/drawlist.h"

// Data words of the command being replayed: a damaged command that announces
// fewer words than its opcode needs reads zeros, one that announces more has
// the rest skipped, so the next command word is always found.
class command_words {
 public:
  command_words(drawlist& list, int count) : list_(list), left_(count) {}
  ~command_words() {
    while (left_ > 0) {
      list_.get();
      --left_;
    }
  }
  uint32_t word() {
    if (left_ <= 0) return 0;
    --left_;
    return list_.get();
  }
  float number() { return std::bit_cast<float>(word()); }
  spoint point() {
    float x = number();
    return spoint{x, number()};
  }
  int left() const { return left_; }
  void take(int n) { left_ -= n; }

 private:
  drawlist& list_;
  int left_;
};
