// Legends of contour and surface plots: title lines, maximum and minimum, and a colour key or level list.
#include <algorithm>
#include <cmath>
#include <string>

#include "baselib/containers/dvector.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstringvector.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/rtutil.h"
#include "drawing/drawing.h"
#include "drawing/palette.h"
#include "drawing/plotattr.h"
#include "drawing/saturate.h"
#include "drawing/textwidth.h"

// Lays out a legend panel row by row from the top: caption lines, a rule, the maximum, a colour
// key or a list of levels, the minimum and a note of the scale. The public variants only choose
// between key and list or pack two captions into a vector, and all of them end in legend_core.
// That method sets limits in which one unit is one row, so y falls by one per row. Values share
// one power of ten or, with own, carry their own exponents; value_text formats them in both cases.
void drawing::colorlegend(const dvector& levels, bool maxmin, bool own, double vmin, double vmax,
                          const bstringvector* lines, int number) {
  legend_core(levels, maxmin, own, true, vmin, vmax, lines, number);
}

void drawing::legend(const dvector& levels, bool maxmin, bool own, double vmin, double vmax,
                     const bstringvector* lines, int number) {
  legend_core(levels, maxmin, own, false, vmin, vmax, lines, number);
}

void drawing::legend_lines2(const dvector& levels, bool maxmin, bool own, bool key, double vmin, double vmax,
                            const char* line1, const char* line2, int number) {
  bstringvector lines;
  lines.create(0, 2);
  // A null caption becomes an empty line and still takes its row.
  lines.append(line1 ? line1 : "");
  lines.append(line2 ? line2 : "");
  legend_core(levels, maxmin, own, key, vmin, vmax, &lines, number);
}

void drawing::colorlegend2(const dvector& levels, bool maxmin, bool own, double vmin, double vmax, const char* line1,
                           const char* line2, int number) {
  legend_lines2(levels, maxmin, own, true, vmin, vmax, line1, line2, number);
}

void drawing::legend2(const dvector& levels, bool maxmin, bool own, double vmin, double vmax, const char* line1,
                      const char* line2, int number) {
  legend_lines2(levels, maxmin, own, false, vmin, vmax, line1, line2, number);
}

void drawing::value_text(bstring& out, double v, int digits, int exponent) const {
  // Rounding keeps digits - exponent decimals: 4 digits and exponent 0 turn 2.345678 into 2.3457,
  // while exponent 5 turns 123456 into 123460.
  int shift = std::clamp(digits - exponent, -400, 400);  // beyond it the power is 0 or infinite anyway
  double p = pow10(static_cast<int16_t>(shift));
  // A product of 1e9 or more, or one that is not a number, leaves v unrounded.
  if (std::fabs(v * p) < 1e9) v = std::round(v * p) / p;
  if (exponent == 0) out.from_real(v, digits, false, false);
  else out.from_real(v, digits + 3, true, false);
  // A value too small for the digits shown reads as zero, not as "-0.00".
  if (out.length() > 0 && out[0] == '-') {
    bool digit = false;
    // The search stops at the exponent, whose digits would otherwise make a zero mantissa look
    // like a real value. The blank put in place of the sign keeps the text length.
    for (int i = 1; i < out.length() && out[i] != 'e' && out[i] != 'E'; ++i) digit = digit || (out[i] >= '1' && out[i] <= '9');
    if (!digit) out[0] = ' ';
  }
}

// Puts the name flush left at x1 and the value flush right at x2. The alignment stays at right
// afterwards, so legend_core sets it back before the scale note.
void drawing::legend_row(double y, double x1, double x2, const char* name, double value, int digits, int exponent) {
  bstring text;
  value_text(text, value, digits, exponent);
  textalign(0, 0);
  textat(x1, y, name);
  textalign(1, 0);
  textat(x2, y, text.c_str());
}

void drawing::legend_value(double y, double x, double value, int digits, int exponent) {
  bstring text;
  value_text(text, value, digits, exponent);
  // Centred in height, because the value belongs to a tick line and not to a row of text.
  textalign(1, 0.5);
  textat(x, y, text.c_str());
}

void drawing::legend_core(const dvector& levels, bool maxmin, bool own, bool key, double vmin, double vmax,
                          const bstringvector* lines, int number) {
  const palette& pal = palette::standard();
  int n = levels.len;
  auto L = [&](int i) { return levels[i]; };
  double M = 0;
  int D = 4;
  if (n > 1) {
    M = std::max(std::fabs(L(1)), std::fabs(L(n)));
    // The narrowest of the mean, first and last spacings decides how many digits tell neighbouring
    // levels apart: levels 100, 101 to 110 have M = 110 and s = 1, which gives D = 5.
    double s = std::min({(L(n) - L(1)) / (n - 1), L(2) - L(1), L(n) - L(n - 1)});
    D = saturate_int(std::log10(M / s) + 2.999999);
  } else if (n == 1) {
    M = std::fabs(L(1));
  }
  int E = 0;
  double F = 1;
  if (own) {
    D = 5;
  } else {
    // One exponent for all values, taken from the largest level: M = 25000 gives E = 4, so it is
    // shown as 2.5 and the note at the foot reads E4.
    E = scale_exponent(M);
    F = 1 / pow10(static_cast<int16_t>(std::clamp(E, -400, 400)));
    D = std::max(D, 4);
    // The digits count characters of the value text: below 1 its leading "0." takes
    // one more than the point alone, which would cost the digit that tells the levels apart.
    if (M * F > 0 && M * F < 1) ++D;
  }
  int nlines = lines ? lines->length() : 0;
  int rows = n + nlines + 2 + (maxmin ? 2 : 0) + (E != 0 ? 2 : 0);
  // A legend with few rows still gets text_size2 units of height, so its rows are not stretched
  // over the panel.
  double H = std::max(rows, text_size2());
  // The width follows from the aspect, so a unit is equally long both ways and setlimits need not
  // adapt the range again.
  double W = static_cast<float>(getwindowaspect(kind) * H);
  setlimits(0, 0, W, H, false);
  setfont(font_selector(), saturate_int(H), 0, 0);
  double y = H - 2;
  int textpen = pen(&plotattr::textpen, pal.black);
  textcolor(textpen);
  textalign(0, 0);
  // A caption line wider than the panel is set smaller rather than run off its edge.
  std::string shown;
  for (int i = 1; i <= nlines; ++i, y -= 1) {
    const int size = fit_text((*lines)[i].c_str(), saturate_int(H), W - 1.5, shown);
    // The smaller font holds for this caption only; the full size is put back after it, for the
    // rows that follow.
    if (size != saturate_int(H)) setfont(font_selector(), size, 0, 0);
    textat(1, y, shown.c_str());
    if (size != saturate_int(H)) setfont(font_selector(), saturate_int(H), 0, 0);
  }
  setcolor(pal.black);
  line(1, y + 0.5, W, y + 0.5);
  y -= 1;
  // A number above 1 moves the columns to the right half of the panel and leaves the left half
  // free; xR never passes the edge of its half.
  double xL = number <= 1 ? 1 : W / 2, right = number <= 1 ? W / 2 : W;
  double xR = std::min(right, D + 4 + xL);
  // Without own the factor F has already scaled the value, so an exponent of 0 asks for plain
  // notation.
  auto e = [&](double v) { return own ? scale_exponent(v) : 0; };
  if (maxmin) {
    legend_row(y, xL, xR, "max", vmax * F, D, e(vmax));
    y -= 1;
  }
  if (key && n > 0) {
    double yk = y + 0.5;
    line(xL + 2, yk, xL + 3, yk);
    legend_value(yk, xR, L(n) * F, D, e(L(n)));
    double yb = yk - 1;
    // Boxes lie between ticks, so n levels give n - 1 boxes, with the band numbering used by
    // filltriangle: for three levels the top tick is level 3, followed by box 2 with tick 2 and
    // box 1 with tick 1.
    for (int i = n - 1; i >= 1; --i, yb -= 1) {
      setcolor(attr ? attr->levelcolor(i, n - 1) : pal.black);
      dbox box;
      box.xmin = xL;
      box.ymin = yb;
      box.xmax = xL + 2;
      box.ymax = yb + 1;
      fillrect(box);
      setcolor(pal.black);
      line(xL + 2, yb, xL + 3, yb);
      legend_value(yb, xR, L(i) * F, D, e(L(i)));
    }
    // yb is now one row below the lowest tick; the extra half row clears that tick's label, which
    // is centred on its line.
    y = yb - 0.5;
  } else if (!key) {
    for (int i = n; i >= 1; --i, y -= 1) {
      // The list colours the levels themselves, n of them, where the key colours the n - 1 bands
      // between them.
      textcolor(attr ? attr->levelcolor(i, n) : pal.black);
      std::string name = number > 0 ? format_text("%d%c :", number, labelchar(i)) : format_text("%c :", labelchar(i));
      legend_row(y, xL, xR, name.c_str(), L(i) * F, D, e(L(i)));
    }
  }
  textcolor(textpen);
  if (maxmin) {
    legend_row(y, xL, xR, "min", vmin * F, D, e(vmin));
    y -= 1;
  }
  textalign(0, 0);
  // The note skips a row, which is why a scale adds two to the row count.
  if (E != 0) textat(xL, y - 1, format_text("Scale = E%d", E).c_str());
}
