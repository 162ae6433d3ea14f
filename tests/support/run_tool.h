// Test helper: runs an outside program and returns what it printed on standard output.
#pragma once
#include <cstdio>
#include <string>

// The output of the shell command, and its exit status in `status`.
inline std::string run_tool(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  int rc = pclose(p);
  if (status) *status = rc;
  return out;
}
