// Number formats of the status panel's report lines.
#include "engine/record/runpage.h"

#include <cstdio>

int SidePanel::report_int(int line, const char* label, int value) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", value);
  return report(line, label, text);
}

int SidePanel::report_real(int line, const char* label, double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.7g", value);
  return report(line, label, text);
}
