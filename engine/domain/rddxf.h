// DXF import: a two-dimensional ASCII drawing read into layers, texts and boundary segments, and the script written from them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>

#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/numerics/dpoint.h"
#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"

// The current group of the drawing: its code and its value line, also scanned
// as a number when the code's class holds one.
struct itemrec {
  int16_t code = 0;
  int16_t ival = 0;
  double rval = 0;
  bstring text;
};

// One text of the drawing.
struct bodyrec {
  dpoint3 position;
  double height = 0;
  bstring text;
  int16_t layer = 0;
  int16_t segment = 0;    // the segment the text was attached to; 0 none
  uint8_t condition = 0;  // first word VALUE, NATURAL or LOAD
  uint8_t point = 0;      // first word POINT
};

// One boundary segment: type 0 line, 1 circular arc, 2 piece of an ellipse.
struct linerec {
  dpoint3 start;
  dpoint3 end;
  dpoint3 centre;
  double radius = 0;
  // Arc: sweep in degrees, 0 for a bulge arc of less than half a turn (drawn the
  // short way); ellipse piece: angle of the major axis in degrees.
  double angle = 0;
  int16_t first_piece = 0;
  int16_t layer = 0;
  int16_t predecessor = 0;
  int16_t successor = 0;
  int32_t type = 0;
  uint8_t closing = 0;
  uint8_t joined = 0;
  uint8_t written = 0;
  double ratio = 1;
};

// The import state of one conversion.
class dxf {
 public:
  static constexpr int kMaxTexts = 2000;
  static constexpr int kMaxSegments = 1999;

  dxf();
  ~dxf();
  dxf(const dxf&) = delete;
  dxf& operator=(const dxf&) = delete;

  // Text 0 is the one being read; stored texts are 1..text_count, top of the drawing first.
  bodyrec& text(int i) { return texts_[i]; }
  linerec& segment(int i) { return segments_[i]; }

  uint8_t pushback = 0;
  uint8_t nodialog = 0;
  bfilio input;
  itemrec item;
  int32_t error = 0;
  int32_t text_count = 0;
  int32_t layer_count = 0;
  int32_t split = 0;
  int32_t segment_count = 0;
  int32_t layer0_count = 0;
  int32_t line_number = 0;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0, width = 0, height = 0, size = 0;
  double merge = 0;
  dpoint3 scratch_point;
  bstring drawing_path, script_path;
  bstring last_line, first_word, number1, number2;
  FILE* script = nullptr;
  bstringvector layers;
  dpoint3vector vertices;
  dvector bulges;
  char quotes[4] = {0, 0, 0, 0};
  // Where reading stands: the drawing has ended (no more lines), a section is
  // open, the ENTITIES section has been read to its end.
  uint8_t at_end = 0;
  uint8_t in_section = 0;
  uint8_t entities_read = 0;

 private:
  std::unique_ptr<bodyrec[]> texts_;
  std::unique_ptr<linerec[]> segments_;
};

namespace rddxf {

// The whole conversion of folder + name + ".dxf" (the extension in any case) into
// folder + name + the script extension; the result is 0, or positive when the
// drawing could not be opened or held errors (the script then holds what was read).
int16_t scan_dxf(dxf& d, const char* folder, const char* name, bool nodialog);
// The first steps of the conversion: paths, extents and counts set, the drawing
// opened; false (after the warning) when it cannot be opened.
bool open_drawing(dxf& d, const char* folder, const char* name, bool nodialog);
// The section loop: TABLES and ENTITIES into the tables.
void read_sections(dxf& d);

// Reading groups.
// One line of the drawing; false at its end.
bool get_dxf_line(dxf& d, bstring& line);
// The next group; its code, also in the current item.
int next_item(dxf& d);
// True while the drawing can be read on: no error, not at its end.
inline bool reading(const dxf& d) { return !d.error && !d.at_end; }
void get_xyz(dxf& d, dpoint3& point, bool widen = true);
void sizer(dxf& d, const dpoint3& point);
void dxf_err(dxf& d, const char* message);

// Sections, tables and layers.
int section_head(dxf& d);
int table_top(dxf& d);
void read_tables(dxf& d);
int lookup_layer(dxf& d, const bstring& name);

// Entities.
void read_entities(dxf& d);
void read_text(dxf& d);
void read_mtext(dxf& d);
void read_line(dxf& d);
void read_polyline(dxf& d);
void read_lwpolyline(dxf& d);
void read_arc(dxf& d);
void read_ellipse(dxf& d);
bool extract_line(dxf& d, bstring& line, bstring& chunk, bool last);
void put_text(dxf& d, bodyrec& text);
int put_line(dxf& d, const dpoint3& start, const dpoint3& end, int layer, int predecessor);
int put_arc(dxf& d, const dpoint3& start, const dpoint3& end, const dpoint3& centre, double radius, double angle,
            int layer, int predecessor, double ratio);
int put_bulge(dxf& d, const dpoint3& start, const dpoint3& end, double bulge, int layer, int predecessor);

// The script.
double how_far(dxf& d, const dpoint3& point, int k);
void assign_bcs(dxf& d);
void linkup(dxf& d);
void write_before(dxf& d);
void write_layers(dxf& d);
void write_after(dxf& d);

}  // namespace rddxf
