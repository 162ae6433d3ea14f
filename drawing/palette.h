// Palettes: the colour table behind the 8-bit palette indices of the display lists.
#pragma once
#include <cstdint>

struct palette {
  static constexpr int kMaxColors = 131;
  static constexpr int kSpectrum = 64;
  static constexpr int kGreys = 32;

  uint8_t count = 0;
  uint8_t spectrum_count = 0;
  uint8_t grey_count = 0;
  uint8_t black = 0, white = 0, red = 0, orange = 0, yellow = 0, green = 0, cyan = 0, blue = 0, magenta = 0;
  uint8_t gray50 = 0, gray60 = 0, gray75 = 0, gray90 = 0;
  uint8_t spectrum[kSpectrum + 1] = {};  // step k at position k
  uint8_t greys[kGreys + 1] = {};
  uint32_t colors[kMaxColors] = {};      // 0xRRGGBB, index 0 first

  // Fills the palette of the kind in place (6, 5 or 4, or 3 and below).
  void build(int kind);
  // Appends a colour and returns its index.
  int add(uint32_t rgb);
  int add(const char* name);
  uint32_t color(int index) const { return index >= 0 && index < count ? colors[index] : 0; }

  // The global palettes of kinds 6, 5, 4 and 3 (built when still empty); any other kind gives kind 6.
  static palette& of_kind(int kind);
  // Builds the four global palettes (start-up).
  static void build_all();
  // The kind-6 palette from which pictures take their pens and levels.
  static palette& standard();
};
