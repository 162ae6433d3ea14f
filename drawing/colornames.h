// Named colours: the table of the X11 colour names and the lookup of a name's RGB value.
#pragma once
#include <cstdint>

struct colorname {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t zero;
  const char* name;
};

// The names in the database's order, ending with the sentinel "NoMore" (0, 0, 0).
extern const colorname colornames[];

// Number of entries with the sentinel, counted on the first lookup.
int colorname_count();
// Index of the first entry whose name matches ignoring case; the sentinel's when none does.
int colorname_index(const char* name);
// 0xRRGGBB of the name; 0 (black) for an unknown name.
uint32_t colorvalue(const char* name);
