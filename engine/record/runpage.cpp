// Number formats of the status panel's report lines.
#include "engine/record/runpage.h"

#include <cstdio>
#include <string>

#include "baselib/runtime/bstring.h"

int SidePanel::report_int(int line, const char* label, int value) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", value);
  return report(line, label, text);
}

namespace {
// Seven characters at most, fixed form while the number fits in them, trailing zeros
// dropped: every line of the column reads alike.
std::string real_text(double value) {
  bstring number;
  number.from_real(value, 7, true);
  std::string text(number.c_str());
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  // A mantissa stripped down to its point loses the point too: "1e-4", "20".
  const size_t e = text.find('e');
  const size_t point = (e == std::string::npos ? text.size() : e) - 1;
  if (point > 0 && point < text.size() && text[point] == '.') text.erase(point, 1);
  return text;
}
}  // namespace

int SidePanel::report_real(int line, const char* label, double value) {
  return report(line, label, real_text(value).c_str());
}
