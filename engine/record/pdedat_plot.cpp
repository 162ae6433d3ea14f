// The header of a plot group in the plot file, and the frames, text sizes and fonts
// of the problem's six plot attribute records.
#include <cstdint>
#include <strings.h>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/trace.h"
#include "engine/record/meshview.h"
#include "engine/record/pdeowner.h"
#include "engine/record/pderec.h"
#include "engine/record/plot_file.h"

namespace {

// Writes the header of a plot group and sets the look of the problem's six plot attribute records.
// The header goes through plot_file::write as a plain run of numbers. frames replaces each record
// with a new one, so it has to run before set_textsize and allfonts, or their settings are lost.
constexpr int kFonts = 3;
constexpr int kFrameStyles[6] = {3, 5, 3, 3, 5, 5};

struct font_name {
  const char* name;
  int font;
};
constexpr font_name kFontNames[] = {{"Arial", 0},     {"Times", 1}, {"Courier", 2},
                                    {"Helvetica", 0}, {"Serif", 1}, {"Sanserif", 0}};

}  // namespace

namespace pdedat {

void put_group(pderec* p, int count) {
  TRACE("pdedat::put_group");
  plot_file::write(p, [p, count](bfilio& s) {
    // The fields carry no tags, so their order and widths are the format; without a mesh both
    // counts are written as 0.
    s.putint(p->mesh ? p->mesh->node_count() : 0);
    s.putint(p->mesh ? p->mesh->cell_count() : 0);
    s.putdouble(p->rms_error);
    s.putdouble(p->time);
    s.putint(p->cycle);
    s.putint(p->owner ? static_cast<int32_t>(p->owner->last_shown().load()) : 0);
    s.putshort(static_cast<int16_t>(p->STAGES > 0 ? p->stage : 0));
    s.putshort(static_cast<int16_t>(p->grid));
    s.putshort(static_cast<int16_t>(count));
    s.putshort(0);
  });
}

void frames(pderec* p) {
  TRACE("pdedat::frames");
  for (int i = 0; i < 6; ++i) {
    p->plotattr[i] = ::plotattr(0);
    p->plotattr[i].setframes(kFrameStyles[i]);
  }
}

void set_textsize(pderec* p, int a, int b) {
  TRACE("pdedat::set_textsize");
  for (auto& attr : p->plotattr) attr.set_textsize(a, b);
}

void allfonts(pderec* p, int font) {
  TRACE("pdedat::allfonts");
  // A number outside 0 to 2 leaves the fonts as they were.
  if (font < 0 || font >= kFonts) return;
  for (auto& attr : p->plotattr) attr.setfont(font);
}

void allfonts(pderec* p, const char* name) {
  if (!name) return;
  // Case is ignored, so "times" selects font 1; an unknown name changes nothing.
  for (const font_name& f : kFontNames)
    if (strcasecmp(f.name, name) == 0) {
      allfonts(p, f.font);
      return;
    }
}

}  // namespace pdedat
