// Test helper: data files kept beside the tests, found through the source folder that CTest names.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The tests' source folder: CTest names it; a test started by hand reads it from the
// file the build writes beside the test programs.
inline std::string test_source_root() {
  if (const char* root = std::getenv("MORVANE_TEST_SOURCE")) return root;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::ifstream in(exe.parent_path() / "test_source_dir.txt");
  std::string root;
  std::getline(in, root);
  return root.empty() ? "MORVANE_TEST_SOURCE-is-not-set" : root;
}

// The path of a file under tests/ in the source tree.
inline std::string test_source(const std::string& relative) { return test_source_root() + "/" + relative; }

// The bytes of such a file; empty when it cannot be read.
inline std::string read_test_source(const std::string& relative) {
  std::ifstream in(test_source(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
