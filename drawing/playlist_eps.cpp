// EPS output: header and prolog, the replay of one display list as PostScript, and the trailer.
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/replaced_file.h"
#include "baselib/runtime/trace.h"
#include "drawing/command_words.h"
#include "drawing/drawlist.h"
#include "drawing/drawtrace.h"
#include "drawing/palette.h"
#include "drawing/playlist.h"
#include "drawing/saturate.h"

namespace {
// Writes a page of up to three display lists as Encapsulated PostScript. exporteps sets the order:
// openPS creates the output and writes the prolog, replayPS plays a list into its view, and
// closePS writes the trailer and moves the temporary to its final name. Output passes through
// put_ps, which throws when a write fails, so a single catch in exporteps can clean up. During a
// replay the members record which colour, width, font and current point PostScript holds, and the
// drawing commands use them to decide what must be written first.
constexpr int kBuffer = 65536;

// A message makes the caller raise a trap; nullptr means the command may be passed over.
const char* unsupported(int op) {
  switch (op) {
    case DLmovep: return "EMF movep";
    case DLdrawp: return "EMF drawp";
    case DLlinep: return "EMF linep";
    case DLrectp: return "EMF rectp";
    case DLrectfillp: return "EMF rectfillp";
    case DLellipse: return "EMF ellipse";
    case DLellipsep: return "EMF ellipsep";
    case DLellipsefill: return "EMF ellipsefill";
    case DLellipsefillp: return "EMF ellipsefillp";
    case DLarc: return "EMF arc";
    case DLarcp: return "EMF arcp";
    case DLarcfill: return "EMF arcfill";
    case DLarcfillp: return "EMF arcfillp";
    case DLpolyp: return "EMF polyp";
    case DLpolyfillp: return "EMF polyfillp";
    case DLclipwinp: return "EMF clipwinp";
    case DLflood: return "FLOOD NOT SUPPORTED";
    case DLgetimage: return "GETIMAGE NOT SUPPORTED";
    case DLputimage: return "PUTIMAGE NOT SUPPORTED";
    default: return nullptr;
  }
}
}  // namespace

void playlist::put_ps(const char* fmt, ...) {
  char line[1024];
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  std::string longer;
  const char* text = line;
  // vsnprintf returns the full length without the terminator, so 1023 characters still fit and
  // 1024 need the longer buffer. The arguments are started afresh because the first pass has used
  // them up.
  if (n >= static_cast<int>(sizeof line)) {
    longer.resize(static_cast<size_t>(n) + 1);
    va_start(args, fmt);
    std::vsnprintf(longer.data(), longer.size(), fmt, args);
    va_end(args);
    text = longer.c_str();
  }
  if (n > 0 && out.putbytes(text, n) != n) {
    if (errno == 0) errno = EIO;  // the write made no progress without saying why
    throw rt_exception(format_text("Write: %s", out.name.c_str()).c_str(), 2);
  }
}

// Runs in the destructor and while another exception is on its way, so nothing may escape. The
// output is closed before its temporary is discarded. After a completed closePS, or when writing
// in place, part_ is empty and no file is removed.
void playlist::drop_output() noexcept {
  try {
    if (out.state != 0 && out.state != 1 && out.state != 3) out.closeput();
  } catch (...) {
    // The file goes: what could not be written of it no longer matters.
  }
  if (!part_.empty()) replaced_file::discard(part_);
  part_.clear();
}

void playlist::openPS(const char* name) {
  TRACE("playlist::openPS");
  if (!part_.empty()) replaced_file::discard(part_);
  part_.clear();
  // Beside the file its name stands for (a link's target), unless that is a device, which
  // is written in place, or a folder, which the open refuses with its reason.
  const std::string target = replaced_file::link_target(name);
  struct stat st;
  const bool folder = ::stat(name, &st) == 0 && S_ISDIR(st.st_mode);
  if (!target.empty() && !folder && replaced_file::by_rename(target)) {
    const int fd = replaced_file::make_temporary(target, part_);
    // Just the name is needed: openput opens the temporary again by its path, and this descriptor
    // would otherwise stay open.
    if (fd >= 0) ::close(fd);
  }
  try {
    // Raises "Create: <name>" when the file cannot be made; where no file can be made
    // beside it the name itself gives the reason.
    out.openput(kBuffer, part_.empty() ? name : part_.c_str());
  } catch (...) {
    if (!part_.empty()) replaced_file::discard(part_);
    // Emptied so that the destructor does not discard the same name a second time.
    part_.clear();
    throw;
  }
  // Failures name the file the user asked for.
  out.name.assign(name);
  put_ps("%%!PS-Adobe-3.0 EPSF-3.0\n");
  put_ps("%%%%Creator: Morvane6\n");
  put_ps("%%%%Title: %s\n", name);
  // The page of 7200 by 5400 units at 0.1 point is 720 by 540 points; moved by 36 it ends at 756
  // and 576.
  put_ps("%%%%BoundingBox: 36 36 756 576\n");
  put_ps("%%%%EndComments\n");
  put_ps("%%%%BeginProlog\n");
  // S turns the axes about the current point and starts the string at (-cx * width, -h): a string
  // 100 units wide with cx 0.5 starts 50 units back. Its gsave and grestore leave the caller's
  // current point as it was.
  put_ps("/S {gsave       %% h cx (string) angle S %% prints rotated string\n");
  for (const char* line :
       {"    currentpoint translate rotate", "    dup 4 1 roll", "    stringwidth pop", "    mul neg", "    exch neg",
        "    moveto", "    show", "    grestore } bind def", "/LS {lineto stroke} bind def", "/L {lineto} bind def",
        "/M {moveto} bind def", "/C {setrgbcolor} bind def", "/F {exch findfont exch scalefont setfont} bind def",
        "/N {newpath moveto} bind def", "/CF {closepath fill} bind def"})
    put_ps("%s\n", line);
  put_ps("%% to force outline: /CF {closepath gsave fill grestore stroke} bind def\n");
  put_ps("/CS {closepath stroke} bind def\n");
  put_ps("%%%%EndProlog\n");
  // Must come before the scale: the 36 is in points here, and after scaling it would be 3.6
  // points.
  put_ps("36 36 translate\n");
  put_ps("0.1 0.1 scale\n");
}

void playlist::closePS() {
  TRACE("playlist::closePS");
  put_ps("showpage\n%% END\n");
  out.closeput();  // raises "Write" or "Close" with the name when the data does not reach the disk
  if (part_.empty()) return;
  // The rename waits until closeput has succeeded, so a file cut short never takes the final name.
  // If closeput throws, part_ is still set and drop_output removes the temporary.
  if (!replaced_file::put_in_place(part_)) {
    if (errno == 0) errno = EIO;
    // The discard may change errno, so the rename's own error is kept and put back before the
    // throw.
    const int error = errno;
    replaced_file::discard(part_);
    part_.clear();
    errno = error;
    throw rt_exception(format_text("Rename: %s", out.name.c_str()).c_str(), 2);
  }
  part_.clear();
}

void playlist::exportemf(const char* name) {
  bstring copy(name ? name : "");
  (void)copy;
}

// The width and height are ignored because the page size is fixed. Grid and label are played only
// when they hold something; the plot gets the whole page, and an empty one still leaves a complete
// file.
void playlist::exporteps(const char* name, int, int, drawlist* plot, drawlist* grid, drawlist* label) {
  TRACE("playlist::exporteps");
  bstring path(name ? name : "");
  path.append(".eps");
  openPS(path.c_str());
  try {
    replayPS(plot, dbox{{0, 0, 1, 1}});
    if (grid && grid->dcount != 0) replayPS(grid, dbox{{0.02, 0.097, 0.66, 0.95}});
    if (label && label->dcount != 0) replayPS(label, dbox{{0.67, 0.1, 0.97, 0.93}});
    closePS();
  } catch (...) {
    // Nothing cut is left: neither under the name nor beside it.
    drop_output();
    throw;
  }
}

void playlist::replayPS(drawlist* list, const dbox& view) {
  if (drawlist::empty(list)) return;
  try {
    replayPS1(*list, view);
  } catch (...) {
    // Ends the broken-off read, so that the list can be read again after the error.
    list->end_read();
    throw;
  }
}

void playlist::set_rgb(float* rgb, int index) const {
  // The colour is 0xRRGGBB: 0xFF8000 becomes 1.00, 0.50 and 0.00. An index outside the palette
  // yields 0, which is black.
  uint32_t c = pal->color(index);
  rgb[0] = static_cast<float>((c >> 16) & 255) / 255.0f;
  rgb[1] = static_cast<float>((c >> 8) & 255) / 255.0f;
  rgb[2] = static_cast<float>(c & 255) / 255.0f;
}

void playlist::finish_stroke() {
  if (!stroke_pending) return;
  put_ps("stroke\n");
  stroke_pending = false;
  // stroke empties the path and with it the current point, so the next draw has to begin with a
  // move.
  ps_point_ = false;
}

// A line's width in page units. Without a line-width factor (0) a line of width 1 is
// the thinnest line; a wider pen (an item's PENWIDTH) is drawn as under factor 1.
int playlist::pen_units(int width) const {
  // With factor 1 the unit is 7200 / 1024, about 7.03, so width 2 gives 14. With factor 0, width 1
  // gives 0 and is raised to 1, while width 2 still gives 14.
  const float unit = pen_unit_ > 0 ? pen_unit_ : width > 1 ? static_cast<float>(kPageWidth) / 1024.0f : 0;
  return std::max(1, saturate_int(width * unit));
}

// Colour and width of lines, written when PostScript does not have them.
void playlist::line_state() {
  // Text may have left its own colour in PostScript, and an unclip resets lastcolor to -1; either
  // way the line colour is written again here. A negative linecolor means the list has set none
  // yet.
  if (lastcolor != linecolor && linecolor >= 0) {
    put_ps("%4.2f %4.2f %4.2f C\n", line_rgb[0], line_rgb[1], line_rgb[2]);
    lastcolor = linecolor;
  }
  if (!width_written_ && linewidth >= 0) {
    put_ps("%d setlinewidth\n", pen_units(linewidth));
    width_written_ = true;
  }
}

void playlist::text_state() {
  if (lastcolor != textcolor && textcolor >= 0) {
    put_ps("%4.2f %4.2f %4.2f C\n", text_rgb[0], text_rgb[1], text_rgb[2]);
    lastcolor = textcolor;
  }
  // DLtxfont writes its font at once, so this applies only after an unclip has thrown the font
  // away.
  if (!font_written_ && font_family >= 0) write_font();
}

void playlist::write_font() {
  put_ps("%s%d F\n", font_family == 0 ? "/Helvetica " : "/Times-Roman ", font_size);
  font_written_ = true;
}

void playlist::emit_text(const char* text) {
  std::string escaped;
  for (const char* c = text; *c; ++c) {
    // Parentheses delimit a PostScript string and the backslash escapes, so f(x) is written as
    // f\(x\).
    if (*c == '(' || *c == ')' || *c == '\\') escaped += '\\';
    escaped += *c;
  }
  // The drop below the current point, with 0.8 of the size taken as the text's height: size 120
  // and fy 0.5 give 48.
  int h = font_size > 0 ? saturate_int(font_size * static_cast<double>(fy) * 0.8) : 0;
  put_ps("%d %4.2f (%s) %d S\n", h, static_cast<double>(fx), escaped.c_str(), font_angle > 0 ? font_angle : 0);
}

void playlist::replayPS1(drawlist& list, const dbox& view) {
  TRACE("playlist::replayPS1");
  list.rewind();
  // -1 stands for "not set by this list". It matches no palette index, so the first colour command
  // is always written.
  linecolor = textcolor = fillcolor = lastcolor = linewidth = -1;
  font_family = font_angle = font_size = font_style = -1;
  fx = fy = 0;
  cosa = 1;
  sina = 0;
  fontkey = 0;
  stroke_pending = false;
  ps_point_ = false;
  // True means that nothing is owed to PostScript. Colour and font commands write their values
  // directly; an unclip is what clears these flags.
  width_written_ = font_written_ = true;
  current_ = spoint{};
  set_transform(kPageWidth, kPageHeight, view);
  pen_unit_ = static_cast<float>(linewidth_setting * kPageWidth) / 1024.0f;

  // Paired with the grestore at the end, this keeps the list's clip, colour and font from reaching
  // the next list.
  put_ps("gsave\n");
  drawtrace::replay trace(list, "EPS", view.xmin, view.ymin, view.xmax, view.ymax);
  lpoint a, b;
  for (;;) {
    int count = 0;
    int op = list.get_command(count);
    if (op == DLend) break;
    trace.command(op, count);
    command_words data(list, count);
    switch (op) {
      case DLcolorop: {
        uint32_t w = data.word();
        // The low byte is the palette index and the top byte the width, with 0 taken as 1:
        // 0x03000005 is index 5 with width 3.
        int index = static_cast<int>(w & 255);
        int width = std::max(1, static_cast<int>(w >> 24));
        if (index != linecolor) {
          linecolor = static_cast<int16_t>(index);
          set_rgb(line_rgb, index);
          put_ps("%4.2f %4.2f %4.2f C\n", line_rgb[0], line_rgb[1], line_rgb[2]);
          lastcolor = fillcolor = linecolor;
          // Until a text colour has been set, text takes the first line colour.
          if (textcolor < 0) {
            textcolor = linecolor;
            set_rgb(text_rgb, index);
          }
        }
        if (width != linewidth) {
          put_ps("%d setlinewidth\n", pen_units(width));
          linewidth = static_cast<int16_t>(width);
          width_written_ = true;
        }
        break;
      }
      case DLtxcolor: {
        int index = static_cast<int>(data.word() & 255);
        // Nothing is written yet; text_state sends the colour when a text needs it.
        if (index != textcolor) {
          textcolor = static_cast<int16_t>(index);
          set_rgb(text_rgb, index);
        }
        break;
      }
      case DLmove: {
        finish_stroke();
        current_ = data.point();
        // current_ is kept even outside the window, because a later draw from there may still
        // enter it. PostScript is moved only to a point inside.
        ps_point_ = clipf.contains(current_) && to_device(current_, a);
        if (ps_point_) put_ps("%d %d M\n", a.x, page_y(a.y));
        break;
      }
      case DLdraw: {
        spoint p = data.point(), s, e;
        bool numbers = std::isfinite(current_.x) && std::isfinite(current_.y) && std::isfinite(p.x) && std::isfinite(p.y);
        int r = numbers ? clipf.clip_segment(s, e, current_, p) : 4;
        if (r != 4 && to_device(s, a) && to_device(e, b)) {
          // PostScript must stand at the start: a move outside the window or a
          // stroke since then left it elsewhere or without a current point.
          if ((r & 1) || !ps_point_) put_ps("%d %d M\n", a.x, page_y(a.y));
          line_state();
          put_ps("%d %d L\n", b.x, page_y(b.y));
          stroke_pending = true;
          // When the end was cut, PostScript stands on the window's edge and not at p, so the next
          // draw has to move first.
          ps_point_ = (r & 2) == 0;
        } else {
          ps_point_ = false;
        }
        // The unclipped point is kept as the next start. If it is not a number, the following draw
        // is dropped as well.
        current_ = p;
        break;
      }
      case DLline: {
        finish_stroke();
        spoint p = data.point(), q = data.point(), s, e;
        int r = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(q.x) && std::isfinite(q.y)
                    ? clipf.clip_segment(s, e, p, q)
                    : 4;
        if (r != 4 && to_device(s, a) && to_device(e, b)) {
          line_state();
          put_ps("%d %d M %d %d LS\n", a.x, page_y(a.y), b.x, page_y(b.y));
          ps_point_ = false;
        }
        current_ = q;
        break;
      }
      case DLrect:
      case DLrectfill: {
        finish_stroke();
        spoint lo = data.point(), hi = data.point();
        // List y grows upwards and device y downwards, so the top left corner pairs lo.x with
        // hi.y.
        bool ok = to_device(spoint{lo.x, hi.y}, a) && to_device(spoint{hi.x, lo.y}, b);
        int left = std::max(a.x, clipi.xmin), top = std::max(a.y, clipi.ymin);
        int right = std::min(b.x, clipi.xmax), bottom = std::min(b.y, clipi.ymax);
        // The sides have been pulled in to the window, so this drops rectangles wholly outside it
        // as well as empty or reversed ones.
        if (ok && left < right && top < bottom) {
          line_state();
          put_ps("%d %d N %d %d L %d %d L %d %d L %s\n", left, page_y(top), right, page_y(top), right, page_y(bottom), left,
               page_y(bottom), op == DLrect ? "CS" : "CF");
          ps_point_ = false;
        }
        break;
      }
      case DLpoly:
      case DLpolyfill: {
        finish_stroke();
        int n = data.left();
        list.get_points(n, fpoints);
        // get_points reads from the list itself, so data must be told what is gone: two words a
        // point, which makes 6 of 7 words left.
        data.take(2 * (n / 2));
        int k = clip_points(fpoints, ipoints);
        if (k > 0) {
          line_state();
          const lpoint* d = ipoints.buf;
          if (op == DLpoly) {
            put_ps("%d %d M\n", d[1].x, page_y(d[1].y));
            for (int i = 2; i < k; ++i) put_ps("%d %d L\n", d[i].x, page_y(d[i].y));
            // The last point goes out with LS, which also strokes: three points become M, L, LS.
            if (k > 1) put_ps("%d %d LS\n", d[k].x, page_y(d[k].y));
            else put_ps("stroke\n");
          } else {
            put_ps("%d %d N\n", d[1].x, page_y(d[1].y));
            for (int i = 2; i <= k; ++i) put_ps("%d %d L\n", d[i].x, page_y(d[i].y));
            put_ps("CF\n");
          }
          ps_point_ = false;
        }
        break;
      }
      case DLprint: {
        if (count <= 0) break;
        list.get_text(count, textbuf);
        data.take(count);
        // Like lines, a text whose point lies outside the window is clipped away.
        if (!clipf.contains(current_) || !to_device(current_, a)) break;
        if (!ps_point_) {
          put_ps("%d %d M\n", a.x, page_y(a.y));
          // Stays true after the text, since S restores the current point.
          ps_point_ = true;
        }
        text_state();
        emit_text(textbuf.c_str());
        break;
      }
      case DLclipwin: {
        finish_stroke();
        spoint lo = data.point(), hi = data.point();
        bool ok = to_device(spoint{lo.x, hi.y}, a) && to_device(spoint{hi.x, lo.y}, b);
        if (!ok) a = b = lpoint{0, 0};  // no place at all: clip everything away
        // clip cuts within the clip already in force, so a second window narrows the first until
        // DLunclip. It also leaves the path standing, hence the newpath.
        put_ps("%d %d N %d %d L %d %d L %d %d L closepath clip newpath\n", a.x, page_y(a.y), b.x, page_y(a.y), b.x,
             page_y(b.y), a.x, page_y(b.y));
        ps_point_ = false;
        break;
      }
      case DLunclip:
        finish_stroke();
        // The new gsave takes the place of the one just used up, so the grestore at the end still
        // has its partner.
        put_ps("grestore gsave\n");
        // PostScript is back at the state of the list's start: whatever was
        // written since is written again before its next use.
        lastcolor = -1;
        // Nothing is owed when the list has not set a width; the font below follows the same rule.
        width_written_ = linewidth < 0;
        font_written_ = font_family < 0;
        ps_point_ = false;
        break;
      case DLtxfont: {
        // Family, divisor, style and angle in degrees are packed from the top: 0x012D005A is
        // family 1, divisor 45, style 0, angle 90.
        uint32_t w = data.word();
        font_family = static_cast<int16_t>(w >> 24);
        int divisor = static_cast<int>((w >> 16) & 255);
        font_style = static_cast<int16_t>((w >> 12) & 7);
        font_angle = static_cast<int16_t>(w & 4095);
        double angle = font_angle * 0.017453292;
        cosa = static_cast<float>(std::cos(angle));
        sina = static_cast<float>(std::sin(angle));
        // The size is a fraction of the view's height: 5400 / 45 + 0.499 gives 120 on a full page.
        font_size = saturate_int(static_cast<double>(yscale) / divisor + 0.499);
        write_font();
        break;
      }
      case DLtxcenter:
        // Fractions of the text's width and height by which later texts are shifted; fx 0.5
        // centres them on the point.
        fx = data.number();
        fy = data.number();
        break;
      default:
        if (const char* message = unsupported(op)) raise_trap(message);
        break;  // reserved codes and codes above the table are skipped with their words
    }
  }
  // Draws at the end of the list have no later command to stroke them, and the grestore would drop
  // their path.
  finish_stroke();
  put_ps("grestore\n");
}
