// FORMAT templates: one user-laid-out line per point, and the column header line
// that names what each code of the template writes.
#include <cctype>
#include <cstdio>

#include "baselib/containers/dvector.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/exporter.h"
#include "engine/record/pderec.h"
#include "engine/record/plotrec.h"

namespace exporter {

namespace {

constexpr const char* kBadIndex = "Illegal Argument Index";

// Walks a template: text characters, value indices (#1..#99 and #I in a repeat
// group) and the other codes, upper-cased. `count` is the number of values a repeat
// group runs over.
template <class Out>
void walk(const bstring& format, int count, Out& out) {
  const char* s = format.c_str();
  const int n = format.length();
  int repeat = 0;
  int group = 0;
  bool open = false;
  int i = 0;
  for (;;) {
    if (i >= n) {
      // A group left open repeats from its start until every value is written.
      if (open && repeat > 0 && repeat < count) {
        ++repeat;
        i = group;
        continue;
      }
      break;
    }
    const char c = s[i++];
    if (c != '#') {
      out.text(c);
      continue;
    }
    if (i >= n) break;
    const char k = s[i++];
    if (std::isdigit(static_cast<unsigned char>(k))) {
      int v = k - '0';
      if (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) v = 10 * v + (s[i++] - '0');
      out.value(v);
      continue;
    }
    switch (std::toupper(static_cast<unsigned char>(k))) {
      case 'R':
        repeat = 1;
        group = i;
        open = true;
        break;
      case 'I':
        out.value(repeat);
        break;
      case 'E':
        if (repeat > 0 && repeat < count) {
          ++repeat;
          i = group;
        } else {
          open = false;
        }
        break;
      default:
        out.code(static_cast<char>(std::toupper(static_cast<unsigned char>(k))), k);
    }
  }
}

struct line_out {
  FILE* f;
  const dvector& values;
  const textlocator& where;
  const dpoint& plot;
  const dpoint3& space;
  double distance;
  double time;

  void put(char c) { std::fputc(c, f); }
  void text(char c) { put(c); }
  void value(int v) {
    if (v < 1 || v > values.length()) Thrower::parse_error(where, kBadIndex);
    // One number buffer per thread: a table writes a line per point.
    thread_local bstring number;
    number.from_real(values[v], kDigits, true, true);
    std::fprintf(f, " %s", number.c_str());
  }
  void code(char upper, char original) {
    switch (upper) {
      case 'X': put_real(f, space.x); break;
      case 'Y': put_real(f, space.y); break;
      case 'Z': put_real(f, space.z); break;
      case 'P': put_real(f, plot.x); break;
      case 'Q': put_real(f, plot.y); break;
      case 'D': put_real(f, distance); break;
      case 'T': put_real(f, time); break;
      case 'B': put('\t'); break;
      case 'N': put('\n'); break;
      case ',': put(','); break;
      default:
        value(1);
        put(original);
    }
  }
};

struct header_out {
  FILE* f;
  const plotrec& r;
  const textlocator& where;
  int items;
  int points;
  bool components;

  void text(char c) { std::fputc(c, f); }
  void value(int v) {
    if (v < 1) Thrower::parse_error(where, kBadIndex);
    if (components) v = (v - 1) / 2 + 1;
    // The values of a line run over the points of each item in turn, as the
    // history's DATA blocks do.
    const int item = (v - 1) / points + 1;
    const int point = (v - 1) % points + 1;
    if (item > items) Thrower::parse_error(where, kBadIndex);
    std::fprintf(f, "<%s", item <= r.argnames.length() ? r.argnames[item].c_str() : "");
    if (r.atpoints.length() > 0) {
      const dpoint3 at = point <= r.points3.length() ? r.points3[point] : dpoint3{};
      const int dim = r.owner ? r.owner->dimension : 3;
      std::fprintf(f, "(%g", at.x);
      if (dim >= 2) std::fprintf(f, ",%g", at.y);
      if (dim >= 3) std::fprintf(f, ",%g", at.z);
      std::fputc(')', f);
    }
    std::fputs("> ", f);
  }
  void code(char upper, char original) {
    switch (upper) {
      case 'X':
      case 'P': std::fputs("<X> ", f); break;
      case 'Y':
      case 'Q': std::fputs("<Y> ", f); break;
      case 'Z': std::fputs("<Z> ", f); break;
      case 'D': std::fputs("<Dist> ", f); break;
      case 'T': std::fputs("<Time> ", f); break;
      case 'B': std::fputc('\t', f); break;
      case 'N': std::fputc('\n', f); break;
      case ',': std::fputc(',', f); break;
      default: std::fputc(original, f);
    }
  }
};

}  // namespace

void print_point(plotrec& r, FILE* f, const dpoint& plot, const dpoint3& space, double distance, double time,
                 const dvector& values, const bstring& format, const textlocator& where, bool exterior) {
  (void)r;
  if (exterior) std::fputs("{ exterior: ", f);
  line_out out{f, values, where, plot, space, distance, time};
  walk(format, values.length(), out);
  if (exterior) std::fputs(" }", f);
  std::fputc('\n', f);
}

void print_prototype(plotrec& r, FILE* f, const bstring& format, const textlocator& where, int components) {
  TRACE("exporter::print_prototype");
  const int items = r.argnames.length() > 0 ? r.argnames.length() : 1;
  const int points = r.atpoints.length() > 0 ? r.atpoints.length() : 1;
  const int count = points * items * (components ? 2 : 1);
  header_out out{f, r, where, items, points, components != 0};
  walk(format, count, out);
  std::fputc('\n', f);
}

}  // namespace exporter
