// Widths of picture texts and the fitting of a text into its room.
#include "drawing/textwidth.h"

#include <cmath>
#include <cstring>

namespace {
// Advance widths in thousandths of an em of the printable ASCII characters, space to tilde.
constexpr short kWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 222, 333, 333, 389, 584, 278, 333, 278, 278,  // space to /
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0 to ?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778, // @ to O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // P to _
    222, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // ` to o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};      // p to ~
constexpr int kWidest = 1015;
constexpr int kShrink = 3;  // a text is set no smaller than a third of its size

double char_ems(unsigned char c) { return (c >= 32 && c < 127 ? kWidths[c - 32] : kWidest) / 1000.0; }
}  // namespace

double text_ems(const char* text) {
  double w = 0;
  for (const char* c = text; c && *c; ++c) w += char_ems(static_cast<unsigned char>(*c));
  return w;
}

int fit_text(const char* text, int size, double room, std::string& shown) {
  shown = text ? text : "";
  const double ems = text_ems(shown.c_str());
  if (size <= 0 || room <= 0 || ems <= room) return size;
  const double needed = std::ceil(size * ems / room);
  if (needed <= kShrink * size) return static_cast<int>(needed);
  // Smallest size: keep what fits in the room it gives, then the dots.
  const double limit = room * kShrink - text_ems("...");
  double w = 0;
  size_t keep = 0;
  while (keep < shown.size() && w + char_ems(static_cast<unsigned char>(shown[keep])) <= limit)
    w += char_ems(static_cast<unsigned char>(shown[keep++]));
  shown.resize(keep);
  shown += "...";
  return kShrink * size;
}
