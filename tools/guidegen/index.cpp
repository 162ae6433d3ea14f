// The alphabetical index of the guide: finds where each page describes a name (its
// headings and the first cells of its tables) and links every name to those places.
#include "tools/guidegen/index.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

namespace guidegen {

namespace {

// Two places are the same when their links are equal; the shown text is not compared.
struct place {
  std::string link;  // "page.md#anchor"
  std::string shown;  // "Page: Heading"
};

// Strips CR as well, since the pages are read in binary mode and may have CR LF line ends. A line
// of blanks gives "".
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// A heading's text as shown: without its code marks and link brackets.
std::string plain(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '`' && c != '[' && c != ']' && c != '*') out += c;
  return out;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes outside ASCII can have as plain char.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The upper-case words of a heading (names as the guide writes them).
std::vector<std::string> heading_words(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    if (!name_char(s[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < s.size() && name_char(s[j])) ++j;
    const std::string w = s.substr(i, j - i);
    const bool caps = std::isupper(static_cast<unsigned char>(w[0])) &&
                      std::none_of(w.begin(), w.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
    // A word must start with a capital, hold no lower-case letter and be longer than one
    // character: "A SELECT Page" gives only SELECT.
    if (caps && w.size() > 1) out.push_back(w);
    i = j;
  }
  return out;
}

// The names a table row's first cell begins with, as keys of the index: its words up
// to the first other character (`POINT VALUE`, `SPLINETABLE('file')`), and the first.
std::vector<std::string> row_words(const std::string& line) {
  const std::string t = trim(line);
  if (t.size() < 2 || t[0] != '|') return {};
  size_t i = 1;
  while (i < t.size() && (t[i] == ' ' || t[i] == '`')) ++i;
  // Rows whose key is a glyph, such as an operator, give no index keys.
  if (i == t.size() || !std::isalpha(static_cast<unsigned char>(t[i]))) return {};
  size_t j = i;
  while (j < t.size() && (name_char(t[j]) || t[j] == ' ')) ++j;
  // Upper case lets a row written in small letters match the names. "| `POINT VALUE` |" gives
  // POINT VALUE and POINT, so the row serves both entries.
  const std::string whole = upper(trim(t.substr(i, j - i)));
  const std::string first = whole.substr(0, whole.find(' '));
  if (whole == first) return {first};
  return {whole, first};
}

}  // namespace

// Letters become small, spaces become hyphens and other punctuation is dropped: "Plot items:
// `GRID`" gives "plot-items-grid". The links work only if the pages' renderer forms its anchors
// the same way.
std::string heading_anchor(const std::string& heading) {
  std::string out;
  for (char c : plain(heading)) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '_' || c == '-') out += static_cast<char>(std::tolower(u));
    else if (c == ' ') out += '-';
  }
  return out;
}

// Scans all pages first, filing places by name under headings and table rows, then looks up each
// requested name. Names without a place are reported as faults, not thrown.
table index_table(const std::vector<std::string>& names, const std::vector<page_text>& pages) {
  std::map<std::string, std::vector<place>> headed, tabled;
  auto add = [](std::vector<place>& list, const place& p) {
    for (const place& q : list)
      if (q.link == p.link) return;
    list.push_back(p);
  };
  for (const page_text& pg : pages) {
    std::istringstream in(pg.text);
    // Until the first heading, rows link to the page itself under its file name.
    std::string line, title = pg.file, heading_link = pg.file, heading_shown = pg.file;
    std::map<std::string, int> anchors_seen;
    bool code = false, in_index = false, first_heading = true;
    int row = 0;
    while (std::getline(in, line)) {
      const std::string t = trim(line);
      // Lines in a fenced block may start with "#" or "|" without being headings or rows.
      if (t.rfind("```", 0) == 0) code = !code;
      if (code) continue;
      if (t == "<!-- table:index -->") in_index = true;
      if (t == "<!-- end table:index -->") in_index = false;
      // The generated index must not be read as a description; its own rows would otherwise give
      // every name an entry and hide the missing ones.
      if (in_index) continue;
      // Any line outside a table ends it, so the next table counts its rows from 0 again.
      if (t.empty() || t[0] != '|') row = 0;
      if (!t.empty() && t[0] == '#') {
        const std::string text = trim(t.substr(t.find_first_not_of('#')));
        std::string anchor = heading_anchor(text);
        const int seen = anchors_seen[anchor]++;
        // A repeated heading gets a numbered anchor: the second "Notes" on a page is "notes-1",
        // the third "notes-2".
        if (seen) anchor += "-" + std::to_string(seen);
        // The first heading is the page's title: it links to the page without an anchor and stands
        // before the later headings, as in "Title: Heading".
        if (first_heading) {
          title = plain(text);
          heading_link = pg.file;
          heading_shown = title;
          first_heading = false;
        } else {
          heading_link = pg.file + "#" + anchor;
          heading_shown = title + ": " + plain(text);
        }
        for (const std::string& w : heading_words(text)) add(headed[w], {heading_link, heading_shown});
        continue;
      }
      // Rows 0 and 1 are the column titles and the separator line, so names are taken from the
      // third line on.
      if (!t.empty() && t[0] == '|' && row++ >= 2) {
        for (const std::string& w : row_words(t)) add(tabled[w], {heading_link, heading_shown});
      }
    }
  }
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  table t{"index", {"name", "described in"}, {}};
  t.kept_meaning = false;
  for (const std::string& n : sorted) {
    // Heading places come first; a table row under a heading already listed has the same link and
    // adds nothing.
    std::vector<place> all = headed[n];
    for (const place& p : tabled[n]) add(all, p);
    // The row is still written, so the gap shows in the page as well as in the faults.
    if (all.empty()) {
      t.faults.push_back(n + " has no entry in the guide (a heading naming it or a table row starting with it)");
      t.rows.push_back({n, "**(no entry)**"});
      continue;
    }
    std::string cell;
    for (const place& p : all) cell += (cell.empty() ? "" : ", ") + ("[" + p.shown + "](" + p.link + ")");
    t.rows.push_back({n, cell});
  }
  return t;
}

}  // namespace guidegen
