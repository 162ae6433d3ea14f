// Test helper: a temporary FILE whose whole content can be read back as a string.
#pragma once
#include <cstdio>
#include <string>

class CaptureFile {
 public:
  CaptureFile() : file_(std::tmpfile()) {}
  ~CaptureFile() {
    if (file_) std::fclose(file_);
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  FILE* get() const { return file_; }
  // Everything written so far.
  std::string text() const {
    std::fflush(file_);
    long end = std::ftell(file_);
    std::string s(static_cast<size_t>(end), '\0');
    std::rewind(file_);
    size_t got = std::fread(s.data(), 1, s.size(), file_);
    s.resize(got);
    std::fseek(file_, 0, SEEK_END);
    return s;
  }

 private:
  FILE* file_;
};

// Runs a writer on a temporary stream and returns the text it wrote.
template <class Writer>
std::string capture_file(Writer&& write) {
  CaptureFile f;
  write(f.get());
  return f.text();
}
