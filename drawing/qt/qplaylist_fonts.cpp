// The replay's fonts: one cache of the fonts made so far, kept for the whole run (GUI thread only).
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "drawing/qt/qplaylist.h"

namespace {
const char* const kFamilies[] = {"Arial", "Times", "Courier New"};

struct font_cache {
  std::vector<int64_t> keys;
  std::vector<QFont> fonts;
};

font_cache& cache() {
  static font_cache* c = new font_cache;  // never freed: fonts outlive every page
  return *c;
}
}  // namespace

void qplaylist::getfont(QPainter& painter, int family, int size, int style, bool print) {
  if (family < 0 || family >= 3) return;
  // Each field keeps its own bits, so no two sizes or styles share a key.
  int64_t key = static_cast<int64_t>(print ? 1 : 0) << 60 | static_cast<int64_t>(family) << 56 |
                static_cast<int64_t>(static_cast<uint32_t>(size)) << 8 | static_cast<int64_t>(style & 7);
  if (key == key_) return;
  font_cache& c = cache();
  size_t i = 0;
  while (i < c.keys.size() && c.keys[i] != key) ++i;
  if (i == c.keys.size()) {
    if (size <= 0) raise_trap(format_text("Can't create font %s %d!", kFamilies[family], size).c_str());
    QFont font{QString::fromLatin1(kFamilies[family])};
    if (print)
      font.setPointSize(size);
    else
      font.setPixelSize(size);
    if (style & 2) font.setItalic(true);
    if (style & 4) font.setWeight(QFont::Bold);
    if (style & 1) font.setFixedPitch(true);
    if (c.keys.size() == c.keys.capacity()) {
      c.keys.reserve(c.keys.size() + 16);
      c.fonts.reserve(c.fonts.size() + 16);
    }
    c.keys.push_back(key);
    c.fonts.push_back(font);
    account_bytes(4);
  }
  painter.setFont(c.fonts[i]);
  QFontMetrics metrics = painter.fontMetrics();
  ascent = static_cast<int16_t>(metrics.ascent());
  descent = static_cast<int16_t>(metrics.descent());
  key_ = key;
  font_family = static_cast<int16_t>(family);
  font_size = size;
  font_style = static_cast<int16_t>(style);
}
