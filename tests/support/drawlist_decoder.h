// Test helper: the commands of a display list's load or display chain, decoded word by word.
#pragma once
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/drawlist.h"

struct dlcommand {
  int op = 0;
  std::vector<uint32_t> words;
  float f(int i) const { return std::bit_cast<float>(words.at(static_cast<size_t>(i))); }
  int count() const { return static_cast<int>(words.size()); }
  // The packed text of a print command, up to its first zero byte.
  std::string text() const {
    std::string s;
    for (uint32_t w : words)
      for (int k = 0; k < 4; ++k) {
        char c = static_cast<char>((w >> (8 * k)) & 255);
        if (c == 0) return s;
        s += c;
      }
    return s;
  }
};

// All words of a chain of blocks, in order.
inline std::vector<uint32_t> chain_words(const drawblock* b) {
  std::vector<uint32_t> out;
  for (; b; b = b->next) out.insert(out.end(), b->words, b->words + b->windex);
  return out;
}

inline std::vector<dlcommand> decode_words(const std::vector<uint32_t>& w) {
  std::vector<dlcommand> out;
  size_t i = 0;
  while (i < w.size()) {
    dlcommand c;
    c.op = static_cast<int>(w[i] & 0xFFFF);
    size_t n = w[i] >> 16;
    ++i;
    for (size_t k = 0; k < n && i < w.size(); ++k) c.words.push_back(w[i++]);
    out.push_back(c);
  }
  return out;
}

inline std::vector<dlcommand> decode_load(const drawlist& l) { return decode_words(chain_words(l.lhead)); }
inline std::vector<dlcommand> decode_display(const drawlist& l) { return decode_words(chain_words(l.dhead)); }

// The opcodes alone, in order.
inline std::vector<int> opcodes(const std::vector<dlcommand>& cmds) {
  std::vector<int> ops;
  for (const auto& c : cmds) ops.push_back(c.op);
  return ops;
}
