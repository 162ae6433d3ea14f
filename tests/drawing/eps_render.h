// Test helper: renders EPS files with Ghostscript into 72 dpi bitmaps and reads their pixels.
#pragma once
#include <cstdio>
#include <fstream>
#include <istream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

struct rgb_pixel {
  int r = 0, g = 0, b = 0;
  bool operator==(const rgb_pixel&) const = default;
};

struct bitmap {
  int width = 0, height = 0;
  std::vector<unsigned char> data;
  rgb_pixel at(int column, int row) const {
    size_t i = 3 * (static_cast<size_t>(row) * width + column);
    return {data[i], data[i + 1], data[i + 2]};
  }
};

struct render_result {
  int exit_code = -1;
  std::string output;  // what Ghostscript printed
};

// Renders the files (one page each) into out_pattern (a "%d" pattern or one file).
inline render_result run_ghostscript(const std::vector<std::string>& files, const std::string& out_pattern) {
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile='" + out_pattern + "'";
  for (const auto& f : files) cmd += " '" + f + "'";
  cmd += " 2>&1 </dev/null";
  render_result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline bitmap read_ppm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  bitmap b;
  std::string magic;
  in >> magic;
  // Header fields, skipping comment lines.
  auto field = [&in]() {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    int v = 0;
    in >> v;
    return v;
  };
  b.width = field();
  b.height = field();
  field();  // the largest sample value
  in.get();
  b.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (magic != "P6" || b.data.size() < static_cast<size_t>(3) * b.width * b.height) b = bitmap{};
  return b;
}
