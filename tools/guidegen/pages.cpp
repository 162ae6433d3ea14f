// Rewrites the generated tables of a guide page, keeping the meanings written by hand.
#include "tools/guidegen/pages.h"

#include <map>
#include <sstream>

namespace guidegen {

namespace {

// Carriage returns count as blanks here, so marker lines and rows of a page with CRLF line ends
// still match. A string of blanks alone gives "".
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The cells of a table row "| a | b |".
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::string t = trim(line);
  // A line not framed by bars gives no cells, which is how meanings() tells prose and blank lines
  // from rows. "| a | b |" loses its outer bars and splits into "a" and "b".
  if (t.size() < 2 || t.front() != '|' || t.back() != '|') return out;
  t = t.substr(1, t.size() - 2);
  std::string cell;
  std::istringstream in(t);
  while (std::getline(in, cell, '|')) out.push_back(trim(cell));
  return out;
}

// generate() writes keys in backquotes but looks them up bare, so the marks must come off before a
// key is stored.
std::string unquoted(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '`') out += c;
  return out;
}

std::string row_text(const std::vector<std::string>& c) {
  std::string out = "|";
  for (const std::string& x : c) out += " " + x + " |";
  return out;
}

// The meanings of the rows of an old table, by key.
std::map<std::string, std::string> meanings(const std::vector<std::string>& block) {
  std::map<std::string, std::string> out;
  int row = 0;
  for (const std::string& line : block) {
    std::vector<std::string> c = cells(line);
    // Skipped before the row count, so blank lines above the header do not shift which rows are
    // taken as header and rule.
    if (c.size() < 2) continue;
    if (row++ < 2) continue;  // the header and its rule
    // The last cell is the meaning, whatever columns lie between. When a key appears twice, the
    // later row wins.
    out[unquoted(c.front())] = c.back();
  }
  return out;
}

// Header and rows come from the program's table; from the old page only the last cell survives,
// found by key. A kept row whose key is gone from t.rows is dropped together with its meaning.
std::vector<std::string> generate(const table& t, const std::map<std::string, std::string>& kept,
                                  std::vector<std::string>& problems) {
  std::vector<std::string> out;
  out.push_back(row_text(t.columns));
  out.push_back(row_text(std::vector<std::string>(t.columns.size(), "---")));
  for (const std::vector<std::string>& r : t.rows) {
    std::vector<std::string> c = r;
    // Needs at least one cell in the row. The lookup below uses r, which is still unquoted.
    c.front() = "`" + c.front() + "`";
    if (!t.kept_meaning) {
      out.push_back(row_text(c));
      continue;
    }
    auto it = kept.find(r.front());
    std::string meaning = it == kept.end() ? "" : it->second;
    // A placeholder left by an earlier run counts as no meaning, so the row is reported again
    // until someone writes one.
    if (meaning.empty() || meaning == kPlaceholder) {
      problems.push_back("table " + t.id + ": " + r.front() + " has no meaning");
      meaning = kPlaceholder;
    }
    c.push_back(meaning);
    out.push_back(row_text(c));
  }
  return out;
}

}  // namespace

rewrite_result rewrite_page(const std::string& page, const std::vector<table>& tables) {
  rewrite_result result;
  std::vector<std::string> lines;
  {
    std::istringstream in(page);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  const std::string open = "<!-- table:", close = "<!-- end table:";
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    out.push_back(lines[i]);
    std::string t = trim(lines[i]);
    if (t.rfind(open, 0) != 0) continue;
    // The 3 is the length of "-->". For "<!-- table:x -->" the cut leaves "x ", trimmed to "x".
    std::string id = trim(t.substr(open.size(), t.size() - open.size() - 3));
    size_t end = i + 1;
    while (end < lines.size() && trim(lines[end]) != close + id + " -->") ++end;
    // The opening line is already in out and i has not moved, so the lines after it are copied as
    // ordinary text.
    if (end == lines.size()) {
      result.problems.push_back("table " + id + " has no end line");
      continue;
    }
    const table* found = nullptr;
    for (const table& x : tables)
      if (x.id == id) found = &x;
    std::vector<std::string> block(lines.begin() + i + 1, lines.begin() + end);
    if (!found) {
      result.problems.push_back("table " + id + " is none the program has");
      // The old block is put back unchanged, so a mistyped id costs no hand-written meanings.
      out.insert(out.end(), block.begin(), block.end());
    } else {
      result.placed.insert(id);
      for (const std::string& f : found->faults) result.problems.push_back("table " + id + ": " + f);
      for (std::string& l : generate(*found, meanings(block), result.problems)) out.push_back(std::move(l));
    }
    out.push_back(lines[end]);
    // The loop's ++i then steps past the end line; markers inside a block are not looked at.
    i = end;
  }
  // Each line gets a newline, so a page whose last line had none comes back different from its
  // input.
  for (const std::string& l : out) result.text += l + "\n";
  return result;
}

}  // namespace guidegen
