// Syntax colouring by token class, and the HTML listing written by the same pass.
#include "gui/colorsyntax.h"

#include <strings.h>

#include <QFileInfo>
#include <QTextCharFormat>
#include <QTextDocument>

#include "baselib/runtime/bstring.h"
#include "engine/reader/metrics.h"

namespace {

// Colours script text one line at a time: the tokenizer splits the line, each token falls into one
// of four classes, and the class picks the colour. The comment state returned for a line is stored
// on its text block and fed into the next one, so comments can span lines. While listing_ is open,
// the same pass also writes every coloured token as HTML; html_listing opens it, forces one full
// pass and closes it. Grammar words are recognised only after set_keywords has been called.
const char* const kListingHeader[] = {
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">",
    "<HTML>",
    "  <HEAD>",
    "    <TITLE>%s</TITLE>",
    "    <STYLE type=\"text/css\">",
    "        p {FONT-SIZE: 10; font-family: \"Lucida Console\", Arial, Tahoma, Verdana;}",
    "        .T_reserved {COLOR: #CB0000}",
    "        .T_string {COLOR: #0000CD}",
    "        .T_comment {COLOR: #006400}",
    "        FONT {font-family:\"Lucida Console\", Arial, Tahoma, Verdana;}",
    "        .T_reserved {COLOR: #CB0000}",
    "        .T_string {COLOR: #0000CD}",
    "        .T_comment {COLOR: #006400}",
    "    </STYLE>",
    "  </HEAD>",
    "  <BODY><FONT size=\"2\" face=\"Lucida Console\">",
};

// The token classes: text, keyword, string, comment.
enum colour_class { kText, kKeyword, kString, kComment };

// Only comments ask for hard blanks, so their inner spacing survives in a browser, which collapses
// runs of ordinary blanks.
void put_escaped(FILE* f, char c, bool blanks) {
  switch (c) {
    case '<': std::fputs("&lt;", f); break;
    case '>': std::fputs("&gt;", f); break;
    case '&': std::fputs("&amp;", f); break;
    case ' ':
      std::fputs(blanks ? "&nbsp;" : " ", f);
      break;
    default: std::fputc(c, f); break;
  }
}

}  // namespace

ColorSyntax::ColorSyntax(QTextDocument* document, const ColorSet& colours)
    : QSyntaxHighlighter(document), colours_(colours) {}

ColorSyntax::~ColorSyntax() {
  if (listing_) std::fclose(listing_);
}

// Keeps a pointer into the caller's table, which must outlive this object. Only leading rows are
// skipped: with first 0, last 9 and the first letter at row 3, rows 3 to 9 remain and count_ is 7.
// If no row starts with a letter, count_ is 0.
void ColorSyntax::set_keywords(const char (*rows)[lrtables::kNameSize], int first, int last) {
  while (first <= last && !((rows[first][0] >= 'A' && rows[first][0] <= 'Z') || (rows[first][0] >= 'a' && rows[first][0] <= 'z')))
    ++first;
  rows_ = rows + first;
  count_ = last >= first ? last - first + 1 : 0;
}

namespace {
// Words the reader takes by name, outside the grammar's table: the qualifiers of a plot.
const char* const kPlotQualifiers[] = {
    "AREA_INTEGRATE", "BLACK",   "DROPOUT", "GRAY",      "INTEGRATE", "LINE_INTEGRATE", "LINLOG",
    "LOG",            "MESH",    "MONO",    "NOHEADER", "NOLINES",  "NOMERGE",   "NOMINMAX",       "NOPAINT",
    "NORM",           "NOTAGS",  "NOTIPS",  "PAINT",     "PAINTED",   "PAINTMATERIALS", "PAINTREGIONS",
    "SURF_INTEGRATE", "TRACE",   "TRACES",  "VOL_INTEGRATE",
};
}  // namespace

// Ignores case for the grammar rows and the plot qualifiers, trying the grammar rows first.
bool ColorSyntax::iskeyword(const char* word) const {
  for (int i = 0; i < count_; ++i)
    if (strcasecmp(rows_[i], word) == 0) return true;
  // Coordinate systems (cartesian3, xcylinder, ...) and plot qualifiers (PAINTED, ...)
  // are words of the language too.
  if (metrics::is_system_name(word)) return true;
  for (const char* q : kPlotQualifiers)
    if (strcasecmp(q, word) == 0) return true;
  return false;
}

int ColorSyntax::colourparagraph(const QString& text, int previous_state) {
  // Qt reports -1 when the line before has no state, as for the first line; that counts as outside
  // a comment.
  token_.setstate(previous_state < 0 ? 0 : previous_state);
  token_.error = 0;
  // One byte per character keeps the token columns on the text's own positions.
  QByteArray line = text.toLatin1();
  token_.load(line);
  int previous_end = 0;
  do {
    int kind = token_.gettoken();
    int start = token_.start_column(), end = token_.end_column();
    int cls = kText;
    if (kind == btoken::kIdent && iskeyword(token_.token.c_str()))
      cls = kKeyword;
    else if (kind == btoken::kString)
      cls = kString;
    else if (kind == btoken::kComment)
      cls = kComment;
    // A token may end past the text. On an empty line end becomes 0, so a token starting at column
    // 1 fails the next test and is neither coloured nor listed.
    if (end > line.size()) end = line.size();
    if (start <= end) {
      const QColor* c[] = {&colours_.text, &colours_.keyword, &colours_.string, &colours_.comment};
      // Token columns count from 1 and include the end, while setFormat takes a position from 0
      // and a length: columns 5 to 8 become position 4, length 4.
      setFormat(start - 1, end - start + 1, *c[cls]);
      if (listing_) list_token(line, start, end, cls, previous_end);
    }
    if (kind == btoken::kEof) break;
  } while (token_.more());
  if (listing_) std::fputs("<br>\n", listing_);
  return token_.getstate();
}

// Fills the gap since the last token with hard blanks: after an end at column 3, a token starting
// at 6 gets two, for columns 4 and 5.
void ColorSyntax::list_token(const QByteArray& line, int start, int end, int cls, int& previous_end) {
  for (int c = previous_end + 1; c < start; ++c) std::fputs("&nbsp;", listing_);
  previous_end = end;
  // Indexed by colour_class, so the order must match that enum; the colour array in
  // colourparagraph depends on it too.
  static const char* const open[] = {"", "<font class=\"T_reserved\">", "<font class=\"T_string\">",
                                     "<font class=\"T_comment\">"};
  std::fputs(open[cls], listing_);
  for (int c = start; c <= end; ++c) put_escaped(listing_, line[c - 1], cls == kComment);
  if (cls != kText) std::fputs("</font>", listing_);
}

void ColorSyntax::highlightBlock(const QString& text) {
  // Qt goes on to recolour the following line when this state changes, so opening or closing a
  // comment carries down the text.
  setCurrentBlockState(colourparagraph(text, previousBlockState()));
}

void ColorSyntax::html_listing(const QString& script_path) {
  bstring folder, name, ext;
  QByteArray path = script_path.toUtf8();
  split_path(path.constData(), folder, name, ext, '/');
  bstring target;
  target.concat(folder.c_str(), name.c_str(), ".html");
  std::printf("Dump HTML to %s\n", target.c_str());
  listing_ = std::fopen(target.c_str(), "w");
  if (!listing_) {
    std::printf("Cannot create %s\n", target.c_str());
    std::fflush(stdout);
    return;
  }
  std::fflush(stdout);
  for (const char* line : kListingHeader) {
    // Compares pointers, not text: the title row is found by its place in the table, and moving it
    // means changing the index here.
    if (line == kListingHeader[3])
      std::fprintf(listing_, "    <TITLE>%s</TITLE>\n", name.c_str());
    else
      std::fprintf(listing_, "%s\n", line);
  }
  std::fflush(listing_);
  // The listing holds the loaded text once.
  rehighlight();
  std::fclose(listing_);
  // A null listing_ is what stops later recolouring, such as after an edit, from writing to the
  // closed file.
  listing_ = nullptr;
}
