// Building the palettes: pens, the 64-step spectrum and the 32-step grey scale.
#include "drawing/palette.h"

#include <cmath>
#include <mutex>

#include "drawing/colornames.h"

namespace {
// Fills colour tables in four variants and records the index of each named pen, spectrum step and
// grey. add appends a colour and returns its index, so the order of the calls in build fixes the
// numbering. of_kind hands out shared palettes and builds one on first use if build_all has not
// run.
constexpr uint32_t kSpectrumTable[palette::kSpectrum] = {
    0xE60000, 0xE60E00, 0xE61D00, 0xE62C00, 0xE63B00, 0xE64A00, 0xE65900, 0xE66800, 0xE67700, 0xE68600, 0xE69500,
    0xE6A400, 0xE6B300, 0xE6C200, 0xE6CF00, 0xD8CF00, 0xC8CF00, 0xB9CF00, 0xAACF00, 0x9BCF00, 0x8CCF00, 0x7DCF00,
    0x6ECF00, 0x5ECF00, 0x4FCF00, 0x40CF06, 0x31CF17, 0x22CF27, 0x13CF38, 0x03CF49, 0x00CF59, 0x00CF6A, 0x00CF7B,
    0x00CF8B, 0x00CF9C, 0x00CFAD, 0x00CFBD, 0x00CFCE, 0x00C6DF, 0x00B6E6, 0x00A7E6, 0x0099E6, 0x0089E6, 0x007AE6,
    0x006CE6, 0x005CE6, 0x004DE6, 0x003FE6, 0x062FE6, 0x1620E6, 0x2512E6, 0x3400E6, 0x4300E6, 0x5200E6, 0x6100E6,
    0x7100E6, 0x8000E6, 0x8F00E6, 0x9E00E6, 0xAD00E6, 0xBC00E6, 0xCB00E6, 0xDB00E6, 0xE600E6};

// Kind k sits at index 6 - k.
palette globals[4];  // kinds 6, 5, 4, 3
std::mutex build_lock;

uint8_t u8(int i) { return static_cast<uint8_t>(i); }
}  // namespace

int palette::add(uint32_t rgb) {
  // A full table stays as it is and the index of its last colour is returned.
  if (count >= kMaxColors) return count - 1;
  colors[count] = rgb;
  return count++;
}

int palette::add(const char* name) { return add(colorvalue(name)); }

void palette::build(int kind) {
  count = 0;
  black = u8(add(0x000000u));
  white = u8(add(0xFFFFFF));
  red = u8(add(0xFF0000));
  // Kind 3 never sets this again, so its orange is index 0, the black pen.
  orange = 0;
  // The extra colour shifts the pens after it: yellow is index 4 in kind 6 but 5 in kinds 4 and 5.
  if (kind <= 5) add(0xFF7D39);
  if (kind > 3) {
    orange = u8(add("orange"));
    yellow = u8(add(0xFFFF64));
    green = u8(add(0x00FF00));
    cyan = u8(add(0x00FFFF));
    blue = u8(add(0x0000FF));
    if (kind <= 5) add(0x007BFF);
    magenta = u8(add(0xFF00FF));
  } else {
    green = u8(add(0x00FF00));
    blue = u8(add(0x0000FF));
    add(0x0000FF);
    yellow = u8(add(0xFFFF64));
    cyan = u8(add(0x00FFFF));
    magenta = u8(add(0xFF00FF));
  }
  gray50 = u8(add("gray50"));
  gray60 = u8(add("gray60"));
  gray75 = u8(add("gray75"));
  gray90 = u8(add("gray90"));
  if (kind <= 3)
    for (uint32_t c : {0x000000u, 0x0000FFu, 0x000000u, 0x00FFFFu, 0xFF0000u}) add(c);

  spectrum_count = 0;
  // The spectrum counts from 1 and the table from 0.
  for (int k = 1; k <= kSpectrum; ++k) spectrum[k] = u8(add(kSpectrumTable[k - 1]));
  spectrum_count = kSpectrum;

  // The grey ramp darkens faster at first: b grows by a factor that shrinks each step.
  grey_count = 0;
  int b = 40;
  float c = 1.07f;
  for (int k = 1; k <= kGreys; ++k) {
    // First step: 40 * 1.07 = 42.8, rounded up to 43, so the grey is 255 - 43 = 212, or 0xD4D4D4
    // once the multiplication copies it into all three channels.
    b = static_cast<int>(std::ceil(static_cast<float>(b) * c));
    c -= 0.0015f;
    auto g = static_cast<uint32_t>(255 - b);
    greys[k] = u8(add(g * 0x010101u));
  }
  grey_count = kGreys;
}

palette& palette::of_kind(int kind) {
  // A kind outside 3 to 5 falls back to 6.
  int k = kind >= 3 && kind <= 5 ? kind : 6;
  palette& p = globals[6 - k];
  // Built at start-up; a program part running without that start-up gets it on first use.
  if (p.count == 0) {
    std::lock_guard<std::mutex> lock(build_lock);
    // Another thread may have built the palette while this one waited for the lock.
    if (p.count == 0) {
      palette built;
      built.build(k);
      p = built;
    }
  }
  return p;
}

void palette::build_all() {
  // build starts again from count 0 in the same object, so references handed out earlier still
  // point to the palette.
  for (int kind : {6, 5, 4, 3}) of_kind(kind).build(kind);
}

palette& palette::standard() { return of_kind(6); }
