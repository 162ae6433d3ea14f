// Replay of display lists as Encapsulated PostScript; the base of the screen replay.
#pragma once
#include <string>
#include <cstdint>

#include "baselib/containers/lpoint.h"
#include "baselib/containers/lpointvector.h"
#include "baselib/containers/spoint.h"
#include "baselib/containers/spointvector.h"
#include "baselib/containers/svector.h"
#include "baselib/numerics/dbox.h"
#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/bstring.h"

class drawlist;
struct palette;

class playlist {
 public:
  // The fixed EPS page in device units of 0.1 point.
  static constexpr int kPageWidth = 7200;
  static constexpr int kPageHeight = 5400;

  explicit playlist(int palette_kind);
  // An export left unfinished takes its temporary with it.
  virtual ~playlist();
  playlist(const playlist&) = delete;
  playlist& operator=(const playlist&) = delete;

  // Writes the three lists of a page into name + ".eps", under a temporary beside it
  // that takes its name only when the file is whole.
  void exporteps(const char* name, int width, int height, drawlist* plot, drawlist* grid, drawlist* label);
  void exportemf(const char* name);
  void openPS(const char* name);
  // View rectangle: page fractions left x, bottom y, right x, top y.
  void replayPS(drawlist* list, const dbox& view);
  void closePS();

  // The device transform of a view of W x H device units.
  void set_transform(int width, int height, const dbox& view);
  // The device point of a list point; false when it has no place (not a number).
  bool to_device(const spoint& p, lpoint& d) const;
  // A float point list clipped to the float window, as device points.
  int clip_points(const spointvector& in, lpointvector& out) const;
  // An integer point list clipped to the integer rectangle.
  int clip_pointsp(const lpointvector& in, lpointvector& out) const;

  uint8_t linewidth_setting = 1;
  int32_t xoffset = 0, xscale = 0, yorigin = 0, yscale = 0;
  srect clipf;
  lrect clipi;
  spointvector fpoints;
  lpointvector ipoints, ipoints2;
  svector scratch;
  bstring textbuf;
  float fx = 0, fy = 0, cosa = 1, sina = 0;
  int16_t linecolor = -1, textcolor = -1, fillcolor = -1, lastcolor = -1, linewidth = -1;
  int16_t font_family = -1, font_angle = -1, font_style = -1;
  int32_t font_size = -1;
  int32_t fontkey = 0;
  int16_t ascent = 0, descent = 0;
  float line_rgb[3] = {0, 0, 0};
  float text_rgb[3] = {0, 0, 0};
  const palette* pal;
  bfilio out;
  bool stroke_pending = false;

 private:
  // The temporary the EPS file is written under; empty when written in place (a device).
  std::string part_;
  // Closes an unfinished EPS file and removes its temporary.
  void drop_output() noexcept;
  void replayPS1(drawlist& list, const dbox& view);
  void put_ps(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void emit_text(const char* text);
  void finish_stroke();
  void line_state();
  int pen_units(int width) const;
  void text_state();
  void set_rgb(float* rgb, int index) const;
  void write_font();
  // Page y of a device y: PostScript counts upwards.
  static int page_y(int32_t y) { return kPageHeight - y; }

  float pen_unit_ = 1;
  bool ps_point_ = false;     // PostScript's current point is our current point
  bool width_written_ = true;  // the line width in PostScript is ours
  bool font_written_ = true;   // the font in PostScript is ours
  spoint current_;
};
