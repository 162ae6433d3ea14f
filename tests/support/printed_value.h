// Test helper: the number a summary print file gives after a REPORT's name.
#pragma once
#include <cmath>
#include <string>

// The number printed after " label=" (spaces after the sign are skipped), NaN when
// the label is not there.
inline double printed_value(const std::string& print, const std::string& label) {
  const size_t at = print.find(" " + label + "=");
  return at == std::string::npos ? NAN : std::stod(print.substr(at + label.size() + 2));
}
