// Replay of display lists onto a Qt painter (screen, printer, image) and the raster export of a page.
#pragma once
#include <cstdint>

#include <QBrush>
#include <QPen>
#include <QPolygon>
#include <QString>

#include "drawing/playlist.h"

class QPainter;
class drawlist;

class qplaylist : public playlist {
 public:
  explicit qplaylist(int palette_kind) : playlist(palette_kind) {}

  // Replays the list into the device rectangle (left, top, right, bottom) at the view
  // rectangle's page fractions; print selects point-sized fonts.
  void replay(drawlist* list, QPainter& painter, int left, int top, int right, int bottom, const dbox& view,
              bool print);
  // Selects the font of the family, size and style (families 0 Arial, 1 Times, 2 Courier New).
  void getfont(QPainter& painter, int family, int size, int style, bool print);
  // Writes the page as an image of width x height: type 1 PNG, 2 PPM, 3 XPM, any other BMP.
  // False when the image could not be made or written; the user has been told.
  bool exporteps(const char* name, int type, int width, int height, drawlist* plot, drawlist* grid,
                 drawlist* label);

  // The name with the type's extension appended unless it holds it anywhere, in any case.
  static QString export_name(const char* name, int type);

 private:
  void replay1(drawlist& list, QPainter& painter, int left, int top, int right, int bottom, const dbox& view,
               bool print);
  void set_color(QPainter& painter, uint32_t word);
  int pen_pixels(int width) const;
  void draw_text(QPainter& painter, drawlist& list, int count);
  // Device rectangle of a float rectangle, and whether it has a place at all.
  bool device_rect(const srect& r, lpoint& a, lpoint& b) const;
  void fill_shape(QPainter& painter);
  void line_shape(QPainter& painter);
  // Points of the clipped point list as the painter takes them.
  int to_polygon(const lpointvector& points, int n);

  QPen line_pen_, edge_pen_, text_pen_;
  QBrush solid_;
  QPolygon polygon_;
  QString text_;
  int pen_unit_ = 1;
  int line_width_ = -1;
  bool rotated_ = false;
  bool print_ = false;
  int64_t key_ = 0;
  lpoint device_{0, 0};
  spoint current_{0, 0};
};
