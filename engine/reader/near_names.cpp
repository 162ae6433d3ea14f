// The nearest of a list of names to a misspelled word: the edit distance (insertions,
// deletions, substitutions and swaps of two neighbours), case left aside.
#include "engine/reader/near_names.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kSections[] = {"TITLE",      "SELECT",     "COORDINATES", "VARIABLES", "DEFINITIONS",
                                     "INITIAL VALUES", "EQUATIONS", "CONSTRAINTS", "EXTRUSION", "BOUNDARIES",
                                     "FRONT",      "RESOLVE",    "TIME",        "MONITORS",  "PLOTS",
                                     "HISTORIES",  "GLOBAL VARIABLES", "END"};

std::string folded(const char* s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Edits from a to b, counting a swap of two neighbours as one.
int distance(const std::string& a, const std::string& b) {
  const size_t n = a.size(), m = b.size();
  std::vector<int> d((n + 1) * (m + 1));
  auto at = [&](size_t i, size_t j) -> int& { return d[i * (m + 1) + j]; };
  for (size_t i = 0; i <= n; ++i) at(i, 0) = static_cast<int>(i);
  for (size_t j = 0; j <= m; ++j) at(0, j) = static_cast<int>(j);
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j) {
      int best = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) best = std::min(best, at(i - 2, j - 2) + 1);
      at(i, j) = best;
    }
  return at(n, m);
}

}  // namespace

const char* nearest_name(const char* word, std::span<const char* const> names) {
  const std::string w = folded(word);
  if (w.empty()) return nullptr;
  // One edit in a short word, two in a longer one, and never half the word or more.
  const int allowed = std::min(w.size() >= 6 ? 2 : 1, static_cast<int>(w.size() - 1) / 2 + 1);
  const char* best = nullptr;
  int best_distance = allowed + 1;
  for (const char* name : names) {
    std::string n = folded(name);
    // A two-word section is met by its first word.
    if (size_t blank = n.find(' '); blank != std::string::npos) n.resize(blank);
    if (n == w) continue;
    const int d = distance(w, n);
    if (d < best_distance) {
      best_distance = d;
      best = name;
    }
  }
  return best;
}

std::span<const char* const> section_names() { return kSections; }
