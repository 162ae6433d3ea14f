// Raster export of a page: the three lists replayed into an image written as PNG, PPM, XPM or BMP.
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include "baselib/runtime/frontend.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawlist.h"
#include "drawing/qt/qplaylist.h"

namespace {
struct raster_type {
  const char* extension;
  const char* format;
};

raster_type type_of(int type) {
  switch (type) {
    case 1: return {".png", "PNG"};
    case 2: return {".ppm", "PPM"};
    case 3: return {".xpm", "XPM"};
    default: return {".bmp", "BMP"};
  }
}

void export_failed() { frontend().warningmsg("Error", "Export Failed!"); }
}  // namespace

QString qplaylist::export_name(const char* name, int type) {
  QString path = QString::fromLocal8Bit(name ? name : "");
  QString extension = QString::fromLatin1(type_of(type).extension);
  // Only the file's own name counts: a folder named like the extension does not stand for it.
  if (!path.mid(path.lastIndexOf('/') + 1).contains(extension, Qt::CaseInsensitive)) path += extension;
  return path;
}

bool qplaylist::exporteps(const char* name, int type, int width, int height, drawlist* plot, drawlist* grid,
                          drawlist* label) {
  TRACE("qplaylist::exporteps");
  QString path = export_name(name, type);
  QImage image;
  if (width > 0 && height > 0) image = QImage(width, height, QImage::Format_RGB32);
  QPainter painter;
  if (image.isNull() || !painter.begin(&image)) {
    export_failed();
    return false;
  }
  image.fill(Qt::white);
  QRect r = painter.window();
  int right = r.x() + r.width() - 1, bottom = r.y() + r.height() - 1;
  replay(plot, painter, r.x(), r.y(), right, bottom, dbox{{0, 0, 1, 1}}, false);
  if (!drawlist::empty(grid)) replay(grid, painter, r.x(), r.y(), right, bottom, dbox{{0.02, 0.097, 0.66, 0.95}}, false);
  if (!drawlist::empty(label)) replay(label, painter, r.x(), r.y(), right, bottom, dbox{{0.67, 0.1, 0.97, 0.93}}, false);
  painter.end();
  // Written beside the target and renamed at the end: a failed write leaves no partial image.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, type_of(type).format) || !file.commit()) {
    file.cancelWriting();
    export_failed();
    return false;
  }
  return true;
}
