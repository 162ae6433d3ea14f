// textfile: the window of lines, character reading with push-back, positions and extracts.
#include "baselib/runtime/textfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"

namespace {

void read_line(bfilio& input, bstring& text, int number) {
  try {
    input.getline(text);
  } catch (const rt_exception& e) {
    // Only the length limit raises kind 1 here; it is the script's fault, at its line.
    // The file may not outlive the error (one being opened): the position names none.
    if (e.kind != 1) throw;
    textlocator at;
    at.line = number;
    at.column = bstring::kMaxText + 1;
    Thrower::parse_error(at, e.text());
  }
}

}  // namespace

const char* not_a_text_file(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0 || S_ISREG(st.st_mode)) return nullptr;
  return S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file";
}

bool textfile::open(const char* file_name, int max_lines) {
  bfilio in;
  if (!in.openget(buffer_size, file_name)) return false;
  close();
  input.move(in);
  name.assign(file_name);
  read_window(max_lines < 1 ? 1 : max_lines);
  // The mark some editors put before UTF-8 text is no text: read as characters, it
  // made the first word of every such file an error.
  if (lines.len > 0 && std::strncmp(lines[1].c_str(), "\xEF\xBB\xBF", 3) == 0) lines[1].remove(1, 3);
  line = listed = 0;
  column = 1;
  pushback.resize(0);
  next_line();
  return true;
}

void textfile::read_window(int max_lines) {
  int64_t estimate = std::min<int64_t>(std::max<int64_t>(input.file_size / 30, 100), max_lines);
  lines.release();
  lines.create(0, static_cast<int>(estimate));
  first = 0;
  last = 0;
  read_lines(1, max_lines, std::max(100, static_cast<int>(estimate) / 5));
}

// Reads window elements from, from + 1, ... while the window may grow to
// limit; at the end of the file the input is closed and trailing empty lines
// among those read are dropped.
void textfile::read_lines(int from, int limit, int step) {
  more = true;
  for (int i = from;; ++i) {
    if (i > lines.cap) {
      if (lines.cap >= limit) return;
      lines.resize(i - 1, std::min(limit, lines.cap + step));
    }
    lines.resize(i);
    read_line(input, lines[i], first + i);
    last = first + i;
    if (input.at_end()) break;
  }
  input.closeget();
  more = false;
  while (lines.len >= from && lines[lines.len].len == 0) {
    lines.resize(lines.len - 1);
    --last;
  }
}

void textfile::refill() {
  int keep = std::min({kKeptLines, lines.len, lines.cap - 1});
  if (keep < 0) keep = 0;
  int from = lines.len - keep;
  for (int k = 1; k <= keep && from > 0; ++k) lines.swap(k, from + k);  // the sources lie ahead
  first = last - keep;
  lines.resize(keep);
  read_lines(keep + 1, lines.cap, 0);
}

bool textfile::load(const char* file_name, const bstringvector& text) {
  close();
  name.assign(file_name);
  first = last = line = listed = 0;
  column = 1;
  pushback.resize(0);
  lines.resize(text.len, text.cap);
  lines.assign(text);
  return true;
}

void textfile::load_text(const char* text) {
  close();
  if (!text) text = "";
  line = first = listed = 0;
  column = 1;
  pushback.resize(0);
  lines.resize(0);
  int pos = 1;
  int i = 0;
  do {
    ++i;
    if (i > lines.cap) lines.resize(i - 1, lines.cap + 100);
    lines.resize(i);
    pos = lines[i].getline(text, pos);
    last = i;
  } while (text[pos - 1] != 0);
  next_line();
}

int textfile::next_line() {
  while (line - first >= lines.len) {
    if (!more) return 0;
    refill();
  }
  ++line;
  column = 1;
  // A line read again after a seek back (a REPEAT body) is listed once: the listing shows
  // the text, and a loop's passes would fill the log without end.
  if (echo && line > listed) {
    std::fprintf(echo, "%5d| %s\n", line, lines[line - first].c_str());
    listed = line;
  }
  return line - first;
}

int textfile::getc() {
  if (pushback.len) return pushback.pop();
  if (line <= first) return 0;
  const bstring* current = &lines[line - first];
  if (column == current->len + 1) {
    ++column;
    return '\n';
  }
  while (column > current->len) {
    if (!next_line()) return 0;
    current = &lines[line - first];
  }
  return static_cast<unsigned char>(current->buf[column++ - 1]);
}

void textfile::locate(textlocator& location) {
  location.file = this;
  location.column = column - pushback.len;
  // A file without text never enters a line; what is said about it belongs to line 1.
  location.line = line > 0 ? line : 1;
}

void textfile::rewind() {
  line = first;
  listed = 0;
  column = 1;
  last = first + lines.len;
  pushback.resize(0);
  next_line();
}

void textfile::seek(int to_line, int to_column) {
  if (!in_window(to_line)) raise_uncle("SEEK outside buffer.");
  line = to_line;
  column = to_column < 1 ? 1 : to_column;
  pushback.resize(0);  // characters given back at the old position do not belong here
}

void textfile::replace(int at_line, const bstring& text) {
  if (!in_window(at_line)) raise_uncle("REPLACE outside buffer.");
  lines[at_line - first].assign(text);
}

void textfile::extract_line(bstring& out, int at_line) const {
  if (!in_window(at_line)) raise_uncle("EXTRACT outside buffer.");
  out.assign(lines[at_line - first]);
}

void textfile::extract(bstring& out, int line1, int column1, int line2, int column2) const {
  out.resize(0);
  if (!in_window(line1) || !in_window(line2)) raise_uncle("EXTRACT outside buffer.");
  // A phrase of many long lines is cut at what a text holds: it only labels a plot, and
  // a plot of a long expression is no error.
  for (int l = line1; l <= line2 && out.len < bstring::kMaxText; ++l) {
    const bstring& text = lines[l - first];
    int from = l == line1 ? std::max(column1, 1) : 1;
    int to = l == line2 ? std::min(column2, text.len + 1) : text.len + 1;
    if (to > from) out.append(text.buf + from - 1, std::min(to - from, bstring::kMaxText - out.len));
    if (l < line2 && out.len < bstring::kMaxText) out.push(' ');
  }
}

bool textfile::write() {
  if (more) {
    input.closeget();
    more = false;
  }
  output.openput(buffer_size, name.c_str());
  for (int i = 1; i <= lines.len && output.state == 2; ++i) output.putline(lines[i]);
  output.closeput();  // a stream that stopped is raised here: no partial file passes as written
  return true;
}

bool textfile::save_as(const char* file_name) {
  name.assign(file_name);
  return write();
}

void textfile::close() {
  lines.release();
  if (more) input.closeget();
  more = false;
}

void textfile::set_name(const char* file_name) {
  name.assign(file_name);
  line = listed = 0;
  column = 1;
  first = last = 0;
}

void textfile::destruct() {
  TRACE("textfile::destruct");
  if (more) input.closeget();
  more = false;
}
