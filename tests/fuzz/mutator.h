// Mutators of the fuzz driver: damage a script (its numbers, lines, sections, names,
// nesting, bytes and dimension words, and a user's slips: typos, numbers written with
// commas or units, quotes and comments left open) or a data file it reads (TABLE and
// TRANSFER files, the settings file: their numbers, counts, order and length), at
// random but repeatably by seed.
#pragma once
#include <algorithm>
#include <cctype>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fuzz {

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

inline bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The first word of a line, upper-cased.
inline std::string head_word(const std::string& line) {
  size_t a = line.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = a;
  while (b < line.size() && word_char(line[b])) ++b;
  std::string w = line.substr(a, b - a);
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return w;
}

// Values that have broken programs of this kind before: the edges of 32- and 64-bit
// integers and of doubles, and counts that are no counts.
const char* const kExtremes[] = {"0",          "-1",          "1e308",      "-1.797e308", "(0/0)",
                                 "1e400",      "65536",       "1e-300",     "2147483648", "360000",
                                 "1e200",      "-0",          "1e-9",       "4",          "2147483647",
                                 "-2147483648", "4294967296", "4294967297", "9223372036854775807",
                                 "18446744073709551615",      "99999999999999999999",     "4.9e-324",
                                 "2.2250738585072014e-308",   "0x7FFFFFFF", "0xFFFFFFFFFFFFFFFF",
                                 "1e299",      "1e-400",      "32767",      "32768",      "65535",
                                 "9223372036854775807e299"};
// Words that belong elsewhere, among them those of the other dimensions.
const char* const kWords[] = {"SELECT ORDER=4", "SELECT ngrid=0", "ARC(CENTER=0,0) ANGLE=", "LINE TO (0, 0)",
                              "TO CLOSE",       "REGION 2",       "VALUE(u) = 1/0",          "#INCLUDE '.'",
                              "END",            "TIME 1 TO 0",    "ERRLIM = 0",              "FEATURE",
                              "LAYER 1",        "SURFACE 1",      "dz(u)",                   "z",
                              "EXTRUSION z = 0, 1", "SURFACE 'top' VALUE(u) = 0", "LIMITED REGION 1",
                              "FRONT(u, 0.5)",  "POINT LOAD(u) = 1", "ON LAYER 1",           "CUT(u) ON z = 0.5"};
const char* const kSelectors[] = {"NGRID",    "NGRIDX",   "NGRIDZ",    "ITERATE",       "NEWTON",    "ORDER",
                                  "TORDER",   "GRIDLIMIT", "INITGRIDLIMIT", "HISTORY_LIMIT", "CONTOURS",
                                  "CONTOURGRID", "SURFACEGRID", "VECTORGRID", "ELEVATIONGRID", "EXPORTGRID",
                                  "CDFGRID",  "PENWIDTH", "NODELIMIT", "ERRLIM",        "STAGES",    "MODES",
                                  "SUBSPACE", "LOGLIMIT", "COLORCYCLE", "ASPECT",       "CHANGELIM", "CURVATURE",
                                  "GROFAC",   "OVERSHOOT", "RESOLVE_CURVATURE", "MIN_FEATURE", "DEADTIME",
                                  "REGRID",   "THREADS",  "SMOOTHINIT", "AREA_CUTOFF",  "ENORM"};
const char* const kCounts[] = {"0",     "-1",         "1",          "2",          "32767",     "32768",
                               "65535", "65536",      "1000000",    "2147483647", "2147483648", "-2147483648",
                               "1e9",   "1e299",      "1e-299",     "(0/0)",      "ON",         "OFF"};
const char* const kCoordinates[] = {"cartesian1", "cartesian2", "cartesian3", "xcylinder", "ycylinder",
                                    "sphere1",    "cylinder1",  "cartesian",  "cartesian4"};
const char* const kSections[] = {"TITLE",     "SELECT",      "COORDINATES", "VARIABLES", "DEFINITIONS", "INITIAL",
                                 "EQUATIONS", "CONSTRAINTS", "RESOLVE",     "FRONT",     "EXTRUSION",   "BOUNDARIES",
                                 "TIME",      "MONITORS",    "PLOTS",       "HISTORIES"};
// Bytes and byte runs that are no descriptor text: controls, a lone byte of a
// multi-byte character, a whole one, a byte-order mark.
const char* const kOddBytes[] = {"\x01", "\x1a", "\x7f", "\x80", "\xff", "\xc3\xa9", "\xe2\x80\x8b",
                                 "\xef\xbb\xbf", "\r", "\t", "\v", "\f", "\xc3", "\xf4\x90\x80\x80"};
// Numbers of data files made bad: not numbers, not finite, beyond their type, or
// counts that no file can hold.
const char* const kDataNumbers[] = {"nan",        "NaN",       "inf",        "-inf",  "1e400",       "-1e400",
                                    "1e-400",     "-0",        "0",          "1",     "2",           "2147483647",
                                    "2147483648", "4294967297", "99999999999", "1e308", "-1e308",     "4.9e-324",
                                    "-1",         "1.0.0",     "1e",         "--1",   "0x10",        "100000000",
                                    "9223372036854775807e299"};

class mutator {
 public:
  explicit mutator(unsigned seed) : random_(seed) {}

  int pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random_); }
  template <class T, size_t N>
  const T& one_of(const T (&items)[N]) {
    return items[static_cast<size_t>(pick(static_cast<int>(N)))];
  }

  std::string mutate(const std::string& text) {
    std::vector<std::string> lines = split_lines(text);
    const int count = 1 + pick(3);
    std::string bytes_at_end;  // byte edits apply to the joined text
    for (int k = 0; k < count && !lines.empty(); ++k) {
      std::string& line = lines[static_cast<size_t>(pick(static_cast<int>(lines.size())))];
      switch (pick(20)) {
        case 0:
          extreme_number(line);
          break;
        case 1:
          lines.erase(lines.begin() + pick(static_cast<int>(lines.size())));
          break;
        case 2: {
          const std::string copy = line;  // the insertion may move the line
          lines.insert(lines.begin() + pick(static_cast<int>(lines.size())), copy);
          break;
        }
        case 3: {
          const size_t a = static_cast<size_t>(pick(static_cast<int>(lines.size())));
          const size_t b = static_cast<size_t>(pick(static_cast<int>(lines.size())));
          std::swap(lines[a], lines[b]);
          break;
        }
        case 4:
          if (!line.empty())
            line[static_cast<size_t>(pick(static_cast<int>(line.size())))] = "(),=:'{}0-+*/^e."[pick(16)];
          break;
        case 5:
          line += std::string(" ") + one_of(kWords);
          break;
        case 6:
          lines.resize(static_cast<size_t>(pick(static_cast<int>(lines.size())) + 1));
          break;
        case 7:
          extreme_number(line);
          extreme_number(line);
          break;
        case 8:
          select_edge(lines);
          break;
        case 9:
          deep_nesting(line);
          break;
        case 10:
          long_name(lines);
          break;
        case 11:
          long_line(line);
          break;
        case 12:
          bytes_at_end += one_of(kOddBytes);
          break;
        case 13:
          move_section(lines);
          break;
        case 14:
          other_dimension(lines);
          break;
        case 15: {  // a line swapped with the one after it
          const size_t a = static_cast<size_t>(pick(static_cast<int>(lines.size())));
          if (a + 1 < lines.size()) std::swap(lines[a], lines[a + 1]);
          break;
        }
        case 16:  // a line cut at a column, the rest of it gone
          line.resize(static_cast<size_t>(pick(static_cast<int>(line.size()) + 1)));
          break;
        case 17:
          misspell(line);
          break;
        case 18:
          written_number(line);
          break;
        default:
          unbalanced(line);
          break;
      }
    }
    std::string joined = join_lines(lines);
    if (!bytes_at_end.empty()) odd_bytes(joined, bytes_at_end);
    return joined;
  }

  // A data file: numbers and counts made bad, items dropped, repeated or swapped, the
  // file cut short or given odd bytes.
  std::string mutate_data(const std::string& text) {
    std::vector<std::string> items;  // alternating runs of blanks and of non-blanks
    for (size_t i = 0; i < text.size();) {
      const bool blank = std::isspace(static_cast<unsigned char>(text[i])) != 0;
      size_t j = i;
      while (j < text.size() && (std::isspace(static_cast<unsigned char>(text[j])) != 0) == blank) ++j;
      items.push_back(text.substr(i, j - i));
      i = j;
    }
    std::vector<size_t> numbers;
    for (size_t i = 0; i < items.size(); ++i)
      if (!items[i].empty() && (std::isdigit(static_cast<unsigned char>(items[i][0])) || items[i][0] == '-' ||
                                items[i][0] == '.'))
        numbers.push_back(i);
    if (numbers.empty()) return text;
    auto any_number = [&]() -> std::string& { return items[numbers[static_cast<size_t>(pick(static_cast<int>(numbers.size())))]]; };
    const int count = 1 + pick(3);
    for (int k = 0; k < count; ++k) {
      switch (pick(7)) {
        case 0:
        case 1:
          any_number() = one_of(kDataNumbers);
          break;
        case 2:  // short: a number gone
          any_number().clear();
          break;
        case 3: {  // long: a number many times over
          std::string& n = any_number();
          const std::string copy = n;
          for (int r = 0, times = pick(2) ? 1 : 5000; r < times; ++r) n += " " + copy;
          break;
        }
        case 4:  // unsorted
          std::swap(any_number(), any_number());
          break;
        case 5:
          items.resize(static_cast<size_t>(pick(static_cast<int>(items.size())) + 1));
          numbers.erase(std::remove_if(numbers.begin(), numbers.end(), [&](size_t i) { return i >= items.size(); }),
                        numbers.end());
          if (numbers.empty()) k = count;
          break;
        default:
          any_number() += one_of(kOddBytes);
          break;
      }
    }
    std::string out;
    for (const std::string& item : items) out += item;
    return out;
  }

 private:
  // Replaces one number of the line by an extreme value.
  void extreme_number(std::string& line) {
    size_t at = 0, end = 0;
    if (find_number(line, at, end)) line.replace(at, end - at, one_of(kExtremes));
  }

  bool find_number(const std::string& line, size_t& at, size_t& end) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < line.size(); ++i)
      if (std::isdigit(static_cast<unsigned char>(line[i])) &&
          (i == 0 || (!std::isalnum(static_cast<unsigned char>(line[i - 1])) && line[i - 1] != '.')))
        starts.push_back(i);
    if (starts.empty()) return false;
    at = starts[static_cast<size_t>(pick(static_cast<int>(starts.size())))];
    end = at;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '.')) ++end;
    return true;
  }

  // A user's typo in one word of the line: a letter changed, dropped, doubled or
  // two letters swapped.
  void misspell(std::string& line) {
    std::vector<std::pair<size_t, size_t>> words;
    for (size_t i = 0; i < line.size();) {
      if (!std::isalpha(static_cast<unsigned char>(line[i]))) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < line.size() && word_char(line[j])) ++j;
      if (j - i >= 2) words.emplace_back(i, j - i);
      i = j;
    }
    if (words.empty()) return;
    const auto [at, length] = words[static_cast<size_t>(pick(static_cast<int>(words.size())))];
    const size_t k = at + static_cast<size_t>(pick(static_cast<int>(length)));
    switch (pick(4)) {
      case 0:
        line[k] = static_cast<char>('a' + pick(26));
        break;
      case 1:
        line.erase(k, 1);
        break;
      case 2:
        line.insert(k, 1, line[k]);
        break;
      default:
        if (k + 1 < at + length) std::swap(line[k], line[k + 1]);
        break;
    }
  }

  // A number as people write it on paper: with a decimal comma, a unit, a percent
  // sign, a thousands separator or a second point.
  void written_number(std::string& line) {
    size_t at = 0, end = 0;
    if (!find_number(line, at, end)) return;
    static const char* const kForms[] = {",5", " m", "mm", "%", ",000", ".5.1", " 1/2", "e", "d0", "_0"};
    line.insert(end, one_of(kForms));
  }

  // A quote, a comment opening or closing, or a bracket with no partner.
  void unbalanced(std::string& line) {
    static const char* const kMarks[] = {"'", "\"", "{", "}", "/*", "*/", "(", ")", "!", "'{", "{'"};
    line.insert(static_cast<size_t>(pick(static_cast<int>(line.size()) + 1)), one_of(kMarks));
  }

  // A selector with a count at the edge of its range, ahead of the first section
  // that must follow SELECT.
  void select_edge(std::vector<std::string>& lines) {
    size_t at = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string w = head_word(lines[i]);
      if (w == "COORDINATES" || w == "VARIABLES" || w == "DEFINITIONS" || w == "SELECT") {
        at = w == "SELECT" ? i + 1 : i;
        break;
      }
    }
    const std::string item = std::string(one_of(kSelectors)) + " = " + one_of(kCounts);
    const bool in_select = at > 0 && head_word(lines[at - 1]) == "SELECT";
    lines.insert(lines.begin() + static_cast<long>(at), (in_select ? "  " : "SELECT ") + item);
  }

  // One number of the line inside many parentheses, or many IFs.
  void deep_nesting(std::string& line) {
    size_t at = 0, end = 0;
    if (!find_number(line, at, end)) return;
    static const int kDepths[] = {64, 1000, 20000, 200000};
    const int depth = one_of(kDepths);
    const std::string number = line.substr(at, end - at);
    std::string deep;
    if (pick(2)) {
      deep = std::string(static_cast<size_t>(depth), '(') + number + std::string(static_cast<size_t>(depth), ')');
    } else {
      const int ifs = depth / 20 + 1;
      for (int i = 0; i < ifs; ++i) deep += "IF 1>0 THEN ";
      deep += number;
      for (int i = 0; i < ifs; ++i) deep += " ELSE 0";
    }
    line.replace(at, end - at, deep);
  }

  // Every use of one name of the script renamed to a very long one.
  void long_name(std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& line : lines)
      for (size_t i = 0; i < line.size(); ++i)
        if (std::isalpha(static_cast<unsigned char>(line[i])) && (i == 0 || !word_char(line[i - 1]))) {
          size_t j = i;
          while (j < line.size() && word_char(line[j])) ++j;
          names.push_back(line.substr(i, j - i));
          i = j;
        }
    if (names.empty()) return;
    const std::string name = names[static_cast<size_t>(pick(static_cast<int>(names.size())))];
    static const size_t kLengths[] = {63, 64, 255, 256, 1023, 32767, 65535, 65536, 70000};
    std::string longer = name;
    longer.resize(one_of(kLengths), 'q');
    for (std::string& line : lines)
      for (size_t i = line.find(name); i != std::string::npos; i = line.find(name, i)) {
        const bool whole = (i == 0 || !word_char(line[i - 1])) &&
                           (i + name.size() == line.size() || !word_char(line[i + name.size()]));
        if (!whole) {
          i += name.size();
          continue;
        }
        line.replace(i, name.size(), longer);
        i += longer.size();
      }
  }

  // A line made very long: a sum of many terms, a long comment or a long string.
  void long_line(std::string& line) {
    static const size_t kLengths[] = {4000, 65536, 300000};
    const size_t length = one_of(kLengths);
    size_t at = 0, end = 0;
    switch (pick(3)) {
      case 0:
        if (find_number(line, at, end)) {
          std::string terms;
          while (terms.size() < length) terms += "+0";
          line.insert(end, terms);
        }
        break;
      case 1:
        line += " { " + std::string(length, 'c') + " }";
        break;
      default:
        line += " '" + std::string(length, 's') + "'";
        break;
    }
  }

  // Odd bytes somewhere in the text, or the whole text in other line ends or in
  // two-byte characters.
  void odd_bytes(std::string& text, const std::string& bytes) {
    switch (pick(4)) {
      case 0:
        text.insert(0, bytes);
        break;
      case 1:
        std::replace(text.begin(), text.end(), '\n', '\r');
        break;
      case 2: {
        std::string wide = "\xff\xfe";
        for (char c : text) wide += std::string(1, c) + '\0';
        text = wide;
        break;
      }
      default:
        text.insert(static_cast<size_t>(pick(static_cast<int>(text.size()) + 1)), bytes);
        break;
    }
  }

  // A whole section repeated after itself or moved before another one.
  void move_section(std::vector<std::string>& lines) {
    std::vector<size_t> heads;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string w = head_word(lines[i]);
      if (std::find(std::begin(kSections), std::end(kSections), w) != std::end(kSections)) heads.push_back(i);
    }
    if (heads.empty()) return;
    const size_t n = static_cast<size_t>(pick(static_cast<int>(heads.size())));
    const size_t from = heads[n];
    const size_t to = n + 1 < heads.size() ? heads[n + 1] : lines.size();
    const std::vector<std::string> block(lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(to));
    if (pick(2)) {
      lines.insert(lines.begin() + static_cast<long>(to), block.begin(), block.end());
    } else {
      const size_t target = heads[static_cast<size_t>(pick(static_cast<int>(heads.size())))];
      if (target == from) return;
      lines.erase(lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(to));
      const size_t at = target > from ? target - block.size() : target;
      lines.insert(lines.begin() + static_cast<long>(at), block.begin(), block.end());
    }
  }

  // The script told it has another number of dimensions: another coordinate system,
  // an extrusion, or derivatives along an axis it lacks.
  void other_dimension(std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (head_word(lines[i]) != "COORDINATES") continue;
      switch (pick(3)) {
        case 0: {
          std::string& next = i + 1 < lines.size() ? lines[i + 1] : lines[i];
          for (const char* c : kCoordinates) {
            const size_t at = next.find(c);
            if (at != std::string::npos) {
              next.replace(at, std::string(c).size(), one_of(kCoordinates));
              return;
            }
          }
          next += std::string(" ") + one_of(kCoordinates);
          return;
        }
        case 1:
          for (size_t j = i; j < lines.size(); ++j)
            if (head_word(lines[j]) == "BOUNDARIES") {
              lines.insert(lines.begin() + static_cast<long>(j), "EXTRUSION z = 0, 0.5, 1");
              return;
            }
          return;
        default:
          for (std::string& line : lines)
            for (const char* d : {"dx(", "dy(", "dxx(", "dyy("})
              for (size_t at = line.find(d); at != std::string::npos; at = line.find(d, at + 1))
                line[at + 1] = 'z';
          return;
      }
    }
    lines.insert(lines.begin(), std::string("COORDINATES ") + one_of(kCoordinates));
  }

  std::mt19937 random_;
};

}  // namespace fuzz
