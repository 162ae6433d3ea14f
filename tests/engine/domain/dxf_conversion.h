// Test helpers of the DXF import: the team's drawings, a drawing read into the import
// state, and a whole conversion in a private folder with what the user was shown.
#pragma once
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/domain/rddxf.h"
#include "support/recording_frontend.h"
#include "support/temp_folder.h"
#include "support/test_source.h"

inline std::string drawing(const std::string& name) { return read_test_source("engine/domain/drawings/" + name); }

// The drawings kept with the tests. A fixed list, since the tests are listed
// before CTest names the source folder; a test checks it against the folder.
inline const std::vector<std::string>& drawing_names() {
  static const std::vector<std::string> names = {
    "bulge_major.dxf",
    "circle.dxf",
    "close_elsewhere.dxf",
    "conditions.dxf",
    "digits.dxf",
    "ellipse_arc.dxf",
    "ellipses.dxf",
    "empty_layer.dxf",
    "head_to_head.dxf",
    "layers_fewer.dxf",
    "layers_mismatch.dxf",
    "layers_sub.dxf",
    "lwpolyline_closed.dxf",
    "minimal_line.dxf",
    "mixed_directions.dxf",
    "nearest.dxf",
    "no_reverse.dxf",
    "no_split.dxf",
    "plate.dxf",
    "plate_hole_first.dxf",
    "point_texts.dxf",
    "polyline_bulge.dxf",
    "polyline_major.dxf",
    "polyline_markers.dxf",
    "round_ellipse.dxf",
    "sections.dxf",
    "skipped.dxf",
    "square_a.dxf",
    "texts.dxf",
    "value_reach.dxf"};
  return names;
}

inline std::vector<std::string> drawings_in_folder() {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(test_source("engine/domain/drawings"), ec))
    if (e.path().extension() == ".dxf") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the drawing's sections into d as the conversion does before it writes;
// false when the drawing could not be opened.
inline bool read_drawing(dxf& d, const std::string& bytes) {
  TempFolder folder;
  folder.write("drawing.dxf", bytes);
  if (!rddxf::open_drawing(d, (folder.path() + "/").c_str(), "drawing", true)) return false;
  rddxf::read_sections(d);
  d.input.closeget();
  return true;
}

// The script of plate.dxf, the plate that the examples and the ezdxf drawings share.
inline constexpr const char* kPlateScript =
    "TITLE 'Plate with a hole'\n"
    "VARIABLES\n"
    "  u\n"
    "EQUATIONS\n"
    "  div(grad(u))=0\n"
    "SELECT MERGEDIST=0.001\n"
    "BOUNDARIES\n"
    "  REGION 1 'PLATE'\n"
    "    start( 1., 0.)\n"
    "    VALUE(u)=0\n"
    "    line to ( 9., 0.)\n"
    "    arc(center= 9., 1.) to ( 10., 1.)\n"
    "    line to ( 10., 5.)\n"
    "    arc(center= 9., 5.) to ( 9., 6.)\n"
    "    line to ( 1., 6.)\n"
    "    arc(center= 1., 5.) to ( 0., 5.)\n"
    "    line to ( 0., 1.)\n"
    "    arc(center= 1., 1.) to ( 1., 0.)\n"
    "  REGION 2 'HOLE'\n"
    "    start( 6., 3.)\n"
    "    NATURAL(u)=1\n"
    "    arc(center= 5., 3.) angle= 360.\n"
    "PLOTS\n"
    "  contour(u)\n"
    "END\n";

struct Conversion {
  int result = 0;
  std::string raised;  // text of a raised error; empty when the conversion returned
  bool written = false;
  std::string script;
  std::vector<RecordingFrontend::Message> messages;
  std::vector<RecordingFrontend::Question> questions;

  // The one "DXF ERROR" text shown, or "" when none.
  std::string dxf_error() const {
    for (auto& m : messages)
      if (m.title == "DXF ERROR") return m.text;
    return "";
  }
};

// Converts the drawing as folder/plate.dxf into folder/plate.pde. An old script
// text, when given, is in place before the conversion.
inline Conversion convert(const std::string& bytes, bool nodialog = true, std::optional<double> answer = {},
                          const std::optional<std::string>& old_script = {}) {
  TempFolder folder;
  RecordingFrontend fe;
  fe.number_answer = answer;
  folder.write("plate.dxf", bytes);
  if (old_script) folder.write("plate.pde", *old_script);
  Conversion c;
  {
    dxf d;
    try {
      c.result = rddxf::scan_dxf(d, (folder.path() + "/").c_str(), "plate", nodialog);
    } catch (const rt_exception& e) {
      c.raised = e.text() ? e.text() : "?";
      c.result = -1;
    }
  }
  c.written = std::filesystem::exists(folder.file("plate.pde"));
  c.script = folder.read("plate.pde");
  c.messages = fe.messages;
  c.questions = fe.questions;
  // Nothing but the drawing and the script is left behind.
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(folder.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, c.written ? 2u : 1u) << "a temporary file was left in the folder";
  return c;
}
