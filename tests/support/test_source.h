// Test helper: data files kept beside the tests, found through the source folder that CTest names.
#pragma once
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// The path of a file under tests/ in the source tree.
inline std::string test_source(const std::string& relative) {
  const char* root = std::getenv("MORVANE_TEST_SOURCE");
  return std::string(root ? root : "MORVANE_TEST_SOURCE-is-not-set") + "/" + relative;
}

// The bytes of such a file; empty when it cannot be read.
inline std::string read_test_source(const std::string& relative) {
  std::ifstream in(test_source(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
