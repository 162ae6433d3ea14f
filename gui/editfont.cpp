// The editor font shared by every script editor and by printing. The settings are
// read before the toolkit starts, so the font is made from them on first use.
#include "gui/editfont.h"

#include "gui/fontweight.h"

namespace {

struct font_spec {
  std::string family = "Helvetica";
  int point_size = 10;
  int weight = 63;
  int italic = 0;
  bool antialias = false;
};
font_spec spec;
QFont* font = nullptr;

QFont make(const font_spec& s) {
  QFont f(QString::fromUtf8(s.family.c_str()), s.point_size);
  set_legacy_weight(f, s.weight);
  f.setItalic(s.italic != 0);
  if (s.antialias) f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

}  // namespace

QFont& edit_font() {
  if (!font) font = new QFont(make(spec));  // lives for the whole process
  return *font;
}

void set_editfont(const char* family, int point_size, int weight, int italic) {
  spec = font_spec{family ? family : "", point_size, weight, italic, true};
  if (font) *font = make(spec);
}

void get_editfont(std::string& family, int& point_size, int& weight, int& italic) {
  if (!font) {
    family = spec.family;
    point_size = spec.point_size;
    weight = spec.weight;
    italic = spec.italic;
    return;
  }
  family = font->family().toStdString();
  point_size = font->pointSize();
  weight = weight_to_legacy(font->weight());
  italic = font->italic() ? 1 : 0;
}
