// Widths of picture texts, so that a title or a legend line too long for its room is set
// smaller (and, when even that is not enough, cut) instead of running over its neighbour.
#pragma once
#include <string>

// The advance width of the text in ems of its font, by the widths of the sans-serif face
// the pictures are set in (a serif face sets narrower, so this is an upper bound).
double text_ems(const char* text);

// Fits the text into room, given in ems of the font size `size` (the drawing's font size:
// text lines a list height, so a larger number is a smaller font). Returns the size to set
// it in: `size` when it fits, else up to three times it (a third of the height); `shown`
// receives the text, cut with "..." when even the smallest size is too wide.
int fit_text(const char* text, int size, double room, std::string& shown);
