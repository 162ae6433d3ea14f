// Damaged mesh files read back by TRANSFERMESH: a tag or node kind that fits neither the
// file nor the domain is a script error, never a fault in the boundary tables.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"

namespace {

// A line, a plate and a cube, each with u = 0 on its boundary; `defs` goes under
// DEFINITIONS and `plots` under PLOTS.
std::string shape(int dim, const std::string& defs, const std::string& plots) {
  std::string text = "TITLE 'shape'\nSELECT\n  ngrid = 1\n";
  if (dim == 1) text += "COORDINATES\n  cartesian1\n";
  if (dim == 3) text += "COORDINATES\n  cartesian3\n";
  text += "VARIABLES\n  u\nDEFINITIONS\n" + defs + "EQUATIONS\n";
  text += dim == 1 ? "  dxx(u) + 2 = 0\n" : dim == 2 ? "  div(grad(u)) + 4 = 0\n" : "  div(grad(u)) + 6 = 0\n";
  if (dim == 3) text += "EXTRUSION\n  z = 0, 1\n";
  text += "BOUNDARIES\n  REGION 1\n";
  if (dim == 1) {
    text += "    START(0) POINT VALUE(u) = 0\n    LINE TO (1) POINT VALUE(u) = 0\n";
  } else {
    if (dim == 3) text += "    SURFACE 1 VALUE(u) = 0\n    SURFACE 2 VALUE(u) = 0\n";
    text += "    START(0, 0)\n    VALUE(u) = 0\n    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n";
  }
  return text + (plots.empty() ? "" : "PLOTS\n  " + plots + "\n") + "END\n";
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The file with one number changed: in the first cell line (`cell`), or in the first node
// line whose node kind (the second number after ':') is `kind`; `from_end` counts the
// line's words from its end (1 = the last).
std::string damaged(const std::string& text, bool cell, int kind, int from_end, const std::string& value) {
  std::istringstream in(text);
  std::string out, line, section;
  bool done = false;
  while (std::getline(in, line)) {
    std::vector<std::string> w = words(line);
    if (w.size() == 2 && (w[1] == "NODES" || w[1] == "CELLS")) {
      section = w[1];
    } else if (!done && section == (cell ? "CELLS" : "NODES")) {
      const size_t colon = line.find(':');
      std::vector<std::string> after = colon == std::string::npos ? std::vector<std::string>{}
                                                                    : words(line.substr(colon + 1));
      if (cell || (after.size() >= 2 && after[1] == std::to_string(kind))) {
        w[w.size() - from_end] = value;
        line.clear();
        for (size_t i = 0; i < w.size(); ++i) line += (i ? " " : "") + w[i];
        if (line.find(':') != std::string::npos) line = " " + line;
        done = true;
      }
    }
    out += line + "\n";
  }
  EXPECT_TRUE(done);
  return out;
}

class TransferFaults : public ::testing::Test {
 protected:
  program_run run(const std::string& name) { return run_program(MORVANE6C, {"-S", name}, home.path(), work.path()); }

  TempFolder home;
  TempFolder work;
};

}  // namespace

// Mended faults: each of these ended in a Memory Protection Fault while the boundary
// conditions were tabulated.
TEST_F(TransferFaults, ATagOrNodeKindOutsideTheDomainIsAnError) {
  struct row {
    const char* what;
    int dim;
    bool cell;
    int kind;
    int from_end;
    const char* value;
    const char* says;  // the first line of the report
  };
  const row rows[] = {
      {"line: a cell side beyond the joints", 1, true, 0, 1, "7", "***** Line 9 Col 15: Illegal Joint Tag"},
      {"line: a node on a face", 1, false, 1, 3, "3", "Bad Transfer Item"},
      {"plate: a cell side beyond the edges", 2, true, 0, 1, "9", "***** Line 7 Col 15: Illegal Edge Tag"},
      {"plate: a cell side tagged below 0", 2, true, 0, 1, "-2", "***** Line 7 Col 15: Illegal Edge Tag"},
      {"plate: a node on a face", 2, false, 2, 3, "3", "Bad Transfer Item"},
      {"cube: a face node of face 0", 3, false, 3, 2, "0", "***** Line 9 Col 15: Illegal Face Tag"},
      {"cube: a face node beyond the faces", 3, false, 3, 2, "7", "***** Line 9 Col 15: Illegal Face Tag"},
      {"cube: a cell side beyond the faces", 3, true, 0, 1, "7", "***** Line 9 Col 15: Illegal Face Tag"},
  };
  std::string good[4];
  for (int dim = 1; dim <= 3; ++dim) {
    work.write("w.pde", shape(dim, "", "TRANSFER(u) FILE 'mesh.xfr'"));
    program_run written = run("w");
    ASSERT_NE(written.output.find("--DONE--"), std::string::npos) << written.output;
    good[dim] = work.read("mesh.xfr");
    // The file as written reads back and runs.
    work.write("r.pde", shape(dim, "  TRANSFERMESH('bad.xfr', u0)\n", ""));
    work.write("bad.xfr", good[dim]);
    program_run r = run("r");
    EXPECT_NE(r.output.find("--DONE--"), std::string::npos) << r.output;
  }
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    work.write("r.pde", shape(c.dim, "  TRANSFERMESH('bad.xfr', u0)\n", ""));
    work.write("bad.xfr", damaged(good[c.dim], c.cell, c.kind, c.from_end, c.value));
    program_run r = run("r");
    EXPECT_EQ(r.output.rfind("***** Line ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Memory Protection Fault"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  }
}

// Mended faults: a file whose periodic image of a node was changed ended in an internal
// error, "Image nodes don't match", at no place; a line mesh whose node lines were
// swapped ran to its end on cells that overlap.
TEST_F(TransferFaults, NodeLinesChangedByHandAreRefusedAtTheItem) {
  const std::string square =
      "BOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n    LINE TO (1, 0) PERIODIC(x-1, y) LINE TO (1, 1) "
      "VALUE(u) = 0 LINE TO (0, 1) NOBC(u) LINE TO CLOSE\n";
  const std::string head = "TITLE 'p'\nSELECT\n  ngrid = 1\nVARIABLES\n  u\nDEFINITIONS\n";
  const std::string tail = "EQUATIONS\n  div(grad(u)) + 4 = 0\n" + square;
  work.write("w.pde", head + tail + "PLOTS\n  TRANSFER(u) FILE 'mesh.xfr'\nEND\n");
  ASSERT_NE(run("w").output.find("--DONE--"), std::string::npos);
  work.write("r.pde", head + "  TRANSFERMESH('bad.xfr', u0)\n" + tail + "END\n");
  // The first node line with an image names a node that has none as its image.
  const std::string text = work.read("mesh.xfr");
  std::string lonely, changed, line;
  for (std::istringstream in(text); std::getline(in, line);) {
    std::vector<std::string> w = words(line);
    if (lonely.empty() && w.size() == 8 && w[3] == ":" && w[7] == "0") lonely = w[4];
  }
  bool done = false;
  for (std::istringstream in(text); std::getline(in, line);) {
    std::vector<std::string> w = words(line);
    if (!done && !lonely.empty() && w.size() == 8 && w[3] == ":" && w[7] != "0") {
      w[7] = lonely;
      line.clear();
      for (const std::string& s : w) line += s + " ";
      done = true;
    }
    changed += line + "\n";
  }
  ASSERT_TRUE(done) << text;
  work.write("bad.xfr", changed);
  program_run r = run("r");
  EXPECT_EQ(r.output.rfind("***** Line 7 Col 15: Invalid Transfer File 'bad.xfr'\nImage nodes don't match", 0), 0u)
      << r.output;
  EXPECT_EQ(r.output.find("internal processing error"), std::string::npos) << r.output;

  // A line: two of its node lines exchanged.
  for (int order = 1; order <= 2; ++order) {
    SCOPED_TRACE(order);
    const std::string select = "  order = " + std::to_string(order) + "\n";
    std::string writer = shape(1, "", "TRANSFER(u) FILE 'line.xfr'");
    writer.replace(writer.find("  ngrid = 1\n"), 12, select);
    work.write("w.pde", writer);
    ASSERT_NE(run("w").output.find("--DONE--"), std::string::npos);
    std::istringstream lines(work.read("line.xfr"));
    std::vector<std::string> all;
    for (std::string l; std::getline(lines, l);) all.push_back(l);
    size_t first = 0;
    while (first < all.size() && all[first].find(" NODES") == std::string::npos) ++first;
    ASSERT_LT(first + 8, all.size());
    std::swap(all[first + 1], all[first + 8]);
    std::string swapped;
    for (const std::string& l : all) swapped += l + "\n";
    work.write("bad.xfr", swapped);
    std::string reader = shape(1, "  TRANSFERMESH('bad.xfr', u0)\n", "");
    reader.replace(reader.find("  ngrid = 1\n"), 12, select);
    work.write("r.pde", reader);
    r = run("r");
    EXPECT_NE(r.output.find("Invalid Transfer File 'bad.xfr'\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("node lines of the file were moved"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("--DONE--"), std::string::npos) << r.output;
  }
}
