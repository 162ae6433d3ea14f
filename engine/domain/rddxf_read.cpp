// DXF import: the import state, groups and numbers of the drawing, its sections and its LAYER table.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include <strings.h>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/frontend.h"
#include "baselib/runtime/program.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/rddxf.h"

namespace {

constexpr int64_t kTableBytes =
    (dxf::kMaxTexts + 1) * int64_t(sizeof(bodyrec)) + (dxf::kMaxSegments + 1) * int64_t(sizeof(linerec));

// The value line of a group code holds: a real, a 16-bit integer, an integer
// kept as a real, or text.
enum class value_kind { real, integer, integer_real, text };

value_kind kind_of(int16_t code) {
  auto in = [u = static_cast<uint16_t>(code)](int lo, int hi) { return u >= lo && u <= hi; };
  if (in(10, 59) || in(140, 149) || in(210, 239) || in(1010, 1059)) return value_kind::real;
  if (in(60, 79) || in(90, 99) || in(170, 179) || in(1060, 1079)) return value_kind::integer;
  if (in(280, 289) || in(370, 389) || in(400, 409)) return value_kind::integer_real;
  return value_kind::text;
}

// The number must fill the line apart from surrounding blanks, so that a garbled
// line is refused instead of giving the number it begins with. Parsed without the
// locale, which a GUI toolkit may have changed.
bool trimmed(const bstring& text, const char*& first, const char*& last) {
  first = text.c_str();
  last = first + text.length();
  while (first < last && (*first == ' ' || *first == '\t')) ++first;
  while (last > first && (last[-1] == ' ' || last[-1] == '\t')) --last;
  if (first < last && *first == '+') ++first;
  return first < last;
}

// An integer truncated to 16 bits, as the drawing's codes and flags are held.
bool scan_int(const bstring& text, int16_t& value) {
  const char *first, *last;
  if (!trimmed(text, first, last)) return false;
  int32_t v = 0;
  auto r = std::from_chars(first, last, v);
  if (r.ec != std::errc() || r.ptr != last) return false;
  value = static_cast<int16_t>(v);
  return true;
}

bool scan_real(const bstring& text, double& value) {
  const char *first, *last;
  if (!trimmed(text, first, last)) return false;
  double v = 0;
  auto r = std::from_chars(first, last, v);
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// End of the drawing: expected only between sections once the entities have been read.
void end_of_drawing(dxf& d) {
  if (d.in_section || !d.entities_read) rddxf::dxf_err(d, "Unexpected End of File");
  d.at_end = 1;
}

// The drawing's extension in any case: the GUI hands over the name without it.
bstring drawing_file(const bstring& folder, const char* name) {
  const char* ext = dxf_extension.empty() ? ".dxf" : dxf_extension.c_str();
  bstring exact;
  exact.concat(folder.c_str(), name, ext);
  std::error_code ec;
  if (std::filesystem::exists(exact.c_str(), ec)) return exact;
  std::string best;
  const size_t stem = std::strlen(name), tail = std::strlen(ext);
  std::filesystem::directory_iterator it(folder.empty() ? "." : folder.c_str(), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string f = it->path().filename().string();
    if (f.size() == stem + tail && f.compare(0, stem, name) == 0 && strcasecmp(f.c_str() + stem, ext) == 0 &&
        (best.empty() || f < best))
      best = f;
  }
  if (best.empty()) return exact;
  bstring found;
  found.concat(folder.c_str(), best.c_str());
  return found;
}

}  // namespace

dxf::dxf() : texts_(new bodyrec[kMaxTexts + 1]), segments_(new linerec[kMaxSegments + 1]) {
  account_bytes(kTableBytes);
}

dxf::~dxf() { account_bytes(-kTableBytes); }

namespace rddxf {

void dxf_err(dxf& d, const char* message) {
  TRACE("rddxf::dxf_err");
  if (d.error) return;  // reading stops at the first error; one message is enough
  d.error = 1;
  std::string text = format_text("%s\nat line %d", message, d.line_number);
  frontend().warningmsg("DXF ERROR", text.c_str());
}

bool get_dxf_line(dxf& d, bstring& line) {
  TRACE("rddxf::get_dxf_line");
  line.resize(0);
  if (d.at_end) return false;
  try {
    d.input.getline(line);
  } catch (const rt_exception& e) {
    // A line too long for a counted string, or a failing read: the error is on the next line.
    ++d.line_number;
    dxf_err(d, e.text() ? e.text() : "Read Error");
    d.at_end = 1;
    return false;
  }
  if (line.empty() && d.input.at_end()) {
    end_of_drawing(d);
    return false;
  }
  ++d.line_number;
  return true;
}

int next_item(dxf& d) {
  TRACE("rddxf::next_item");
  itemrec& item = d.item;
  if (d.pushback) {
    d.pushback = 0;
    return item.code;
  }
  item.code = 0;
  item.text.resize(0);
  if (!get_dxf_line(d, d.last_line)) return 0;
  if (!scan_int(d.last_line, item.code)) {
    dxf_err(d, "Illegal Group ID");
    return 0;
  }
  if (!get_dxf_line(d, item.text)) return item.code;
  bool ok = true;
  switch (kind_of(item.code)) {
    case value_kind::real:
      ok = scan_real(item.text, item.rval);
      break;
    case value_kind::integer:
      ok = scan_int(item.text, item.ival);
      break;
    case value_kind::integer_real:
      ok = scan_int(item.text, item.ival);
      item.rval = item.ival;
      break;
    case value_kind::text:
      break;
  }
  if (!ok) dxf_err(d, "Illegal Number");
  return item.code;
}

void get_xyz(dxf& d, dpoint3& point, bool widen) {
  TRACE("rddxf::get_xyz");
  const int xcode = d.item.code;
  point.x = d.item.rval;
  if (next_item(d) != xcode + 10) {
    if (reading(d)) dxf_err(d, "Invalid Y-coord code");
    return;
  }
  if (!reading(d)) return;
  point.y = d.item.rval;
  int code = next_item(d);
  if (!reading(d)) return;
  if (code == xcode + 20)
    point.z = d.item.rval;
  else
    d.pushback = 1;
  if (widen) sizer(d, point);
}

void sizer(dxf& d, const dpoint3& p) {
  TRACE("rddxf::sizer");
  d.xmin = std::min(d.xmin, p.x);
  d.ymin = std::min(d.ymin, p.y);
  d.xmax = std::max(d.xmax, p.x);
  d.ymax = std::max(d.ymax, p.y);
  d.width = std::max(d.width, d.xmax - d.xmin);
  d.height = std::max(d.height, d.ymax - d.ymin);
  d.size = std::max(d.width, d.height);
  d.merge = d.size * 1e-4;
}

int section_head(dxf& d) {
  TRACE("rddxf::section_head");
  for (;;) {
    int code = next_item(d);
    if (!reading(d)) return 0;
    if (code != 0) continue;
    if (d.item.text == "SECTION") {
      d.in_section = 1;
      code = next_item(d);
      return reading(d) ? code : 0;
    }
    if (d.item.text == "EOF") return 0;
    if (d.item.text == "ENDSEC") d.in_section = 0;
  }
}

int table_top(dxf& d) {
  TRACE("rddxf::table_top");
  for (;;) {
    int code = next_item(d);
    if (!reading(d)) return 0;
    if (code != 0) continue;
    if (d.item.text == "ENDSEC") {
      d.in_section = 0;
      return 0;
    }
    if (d.item.text == "TABLE") {
      code = next_item(d);
      if (!reading(d)) return 0;
      // A table head without its name: its group 0 is looked at again.
      if (code == 0) d.pushback = 1;
      return code == 2 ? 2 : 1;
    }
  }
}

namespace {

// Passes over the rest of the current section.
void skip_section(dxf& d) {
  while (reading(d)) {
    if (next_item(d) == 0 && reading(d) && d.item.text == "ENDSEC") {
      d.in_section = 0;
      return;
    }
  }
}

// The LAYER table's records; false when it lists more layers than it declares.
bool read_layer_table(dxf& d) {
  bool records = false;
  int kept = 0;
  while (reading(d)) {
    int code = next_item(d);
    if (!reading(d)) return true;
    if (code == 0) {
      if (d.item.text == "ENDTAB") break;
      if (d.item.text == "ENDSEC") {
        d.pushback = 1;
        break;
      }
      if (d.item.text == "LAYER") records = true;
      continue;
    }
    if (!records) {
      if (code == 70) {
        d.layer_count = d.item.ival;
        if (d.layer_count > 0) d.layers.resize(0, d.layer_count);
      }
      continue;
    }
    if (code != 2) continue;  // 6, 62, 70 and the rest of a record are not needed
    const bstring& name = d.item.text;
    if (name.length() > 1 && name[0] == '0' && name[1] == '_') {
      --d.layer_count;  // a sub-layer of layer 0
      continue;
    }
    if (kept + 1 > d.layer_count) {
      frontend().warningmsg("Morvane DXF Import", "Layer Count Mismatch! Layers Ignored.");
      return false;
    }
    d.layers.append(name);
    ++kept;
  }
  // Fewer names than declared: only the names listed are layers, so no region is
  // written for a layer without a name.
  if (kept < d.layer_count) d.layer_count = kept;
  return true;
}

}  // namespace

void read_tables(dxf& d) {
  TRACE("rddxf::read_tables");
  while (reading(d)) {
    int code = table_top(d);
    if (!reading(d) || code == 0) return;
    if (code == 2 && d.item.text == "LAYER" && !read_layer_table(d)) {
      skip_section(d);
      return;
    }
  }
}

int lookup_layer(dxf& d, const bstring& name) {
  TRACE("rddxf::lookup_layer");
  // A drawing without a LAYER table still has layer 0, listed first as the table lists it.
  if (d.layers.length() == 0) {
    d.layers.append("0");
    d.layer_count = 1;
  }
  if (!name.empty() && name[0] == '0') return 0;
  int k = d.layers.find(name);
  if (k > 0) return k - 1;
  // CAD programs write entities on layers their LAYER table never declares: a
  // layer is its name, so such a name becomes the next layer.
  d.layer_count = d.layers.append(name);
  return d.layer_count - 1;
}

void read_sections(dxf& d) {
  TRACE("rddxf::read_sections");
  while (reading(d)) {
    int code = section_head(d);
    if (!reading(d)) return;
    if (code != 2) {
      if (d.item.text != "EOF") {
        std::fprintf(thread_out(), "BAD SECTION HEAD (%d)%s\n", code, d.item.text.c_str());
        dxf_err(d, "Illegal Group ID");
      }
      return;
    }
    if (d.item.text == "TABLES")
      read_tables(d);
    else if (d.item.text == "ENTITIES")
      read_entities(d);
  }
}

bool open_drawing(dxf& d, const char* folder, const char* name, bool nodialog) {
  TRACE("rddxf::open_drawing");
  d.nodialog = nodialog;
  d.xmin = d.ymin = double(1e37f);
  d.xmax = d.ymax = -double(1e37f);
  d.width = d.height = d.size = d.merge = 0;
  d.error = 0;
  bstring dir(folder ? folder : "");
  d.drawing_path = drawing_file(dir, name ? name : "");
  const char* ext = script_extension.empty() ? ".pde" : script_extension.c_str();
  d.script_path.concat(dir.c_str(), name ? name : "", ext[0] == '.' ? "" : ".", ext);
  d.quotes[0] = '\'';
  d.quotes[1] = '"';
  d.quotes[2] = '\\';
  d.quotes[3] = '%';
  d.line_number = 0;
  d.at_end = d.in_section = d.entities_read = d.pushback = 0;

  bool opened = false;
  std::error_code ec;
  // A folder opens as a file but cannot be read as one.
  if (std::filesystem::is_regular_file(d.drawing_path.c_str(), ec)) {
    try {
      opened = d.input.openget(32768, d.drawing_path.c_str());
    } catch (const rt_exception&) {
      opened = false;
    }
  }
  if (!opened) {
    frontend().warningmsg("Can't open file", d.drawing_path.c_str());
    return false;
  }
  d.text_count = d.segment_count = d.layer0_count = 0;
  d.layer_count = 0;
  d.layers.resize(0);
  return true;
}

}  // namespace rddxf
