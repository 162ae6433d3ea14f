// Tokenizer base: class declarations, the token loop, identifiers, strings and comments.
#include "baselib/runtime/btoken.h"

#include <cctype>
#include <cstring>

#include "baselib/runtime/trace.h"

// Turns the characters get_char supplies into tokens by looking each one up in a 256-entry class
// table. The declarations fill that table before scanning, and later ones see or overwrite what
// earlier ones left, so their order matters. gettoken skips white space, picks a scanner by the
// class of the first character and leaves the result in kind and the value fields. A scanner that
// has to read past its token gives the character back through unget_char. An open block comment is
// the state carried from call to call, in depth and nesting.
const char* const btoken::kind_names[7] = {"<eof>", "<ident>", "<int>", "<char>", "<string>", "<real>", "<comment>"};
const char* const btoken::class_names[22] = {
    "",     "SPECIAL", "WHITE", "ID0", "ID1", "DIG", "DIGID", "SQUOTE1", "SQUOTE2", "PERIOD", "C1A",
    "C1B",  "C2A",     "C2B",   "C2C", "C2D", "C2AD", "C2BC", "CEOL1",   "CEOL2A",  "CEOL2B", "CEOL2AB"};

namespace {
constexpr int kDeclError = 4;
// Texts never grow past what the counted string can hold; the rest is dropped.
void append_capped(bstring& s, int c) {
  if (s.length() < bstring::kMaxText) s.push(static_cast<char>(c));
}
}  // namespace

btoken::btoken() {
  TRACE("btoken::constructor");
  classes[0] = kEnd;
  for (int c = 1; c < 256; ++c) classes[c] = kSpecial;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kDig;
}

btoken::~btoken() {
  TRACE_DESTRUCTOR("btoken::destructor");
  token.release();
  string.release();
}

void btoken::mark_start() {}
void btoken::mark_end() {}

// ---- declarations ---------------------------------------------------------

void btoken::set_quote(int c) {
  c &= 0xFF;
  // Character 0 has to keep its end-of-input class, and there is room for two quotes; a refused
  // declaration changes nothing but error.
  if (c == 0 || quote2) {
    error = kDeclError;
  } else if (!quote1) {
    quote1 = c;
    classes[c] = kSquote1;
  } else {
    quote2 = c;
    classes[c] = kSquote2;
  }
}

void btoken::set_block_comment(const char* d) {
  size_t n = d ? std::strlen(d) : 0;
  auto at = [&](size_t i) { return static_cast<unsigned char>(d[i]); };
  if (n == 2 && !block2_declared) {
    block2_declared = 1;
    delims_[0] = at(0);
    delims_[1] = at(1);
    classes[at(0)] = kC1a;
    classes[at(1)] = kC1b;
  } else if (n == 4 && !block4_declared) {
    block4_declared = 1;
    for (int i = 0; i < 4; ++i) delims_[2 + i] = at(i);
    classes[at(0)] = at(0) == at(3) ? kC2ad : kC2a;
    classes[at(3)] = at(0) == at(3) ? kC2ad : kC2d;
    classes[at(1)] = at(1) == at(2) ? kC2bc : kC2b;
    classes[at(2)] = at(1) == at(2) ? kC2bc : kC2c;
  } else {
    error = kDeclError;
  }
}

void btoken::set_line_comment(const char* d) {
  size_t n = d ? std::strlen(d) : 0;
  auto at = [&](size_t i) { return static_cast<unsigned char>(d[i]); };
  if (n == 1 && !line1_declared) {
    line1_declared = 1;
    classes[at(0)] = kCeol1;
  } else if (n == 2 && !line2_declared) {
    line2_declared = 1;
    classes[at(0)] = at(0) == at(1) ? kCeol2ab : kCeol2a;
    classes[at(1)] = at(0) == at(1) ? kCeol2ab : kCeol2b;
  } else {
    error = kDeclError;
  }
}

void btoken::set_script_comments() {
  set_block_comment("{}");
  set_block_comment("/**/");
  set_line_comment("!");
}

void btoken::set_period() { classes[static_cast<unsigned char>('.')] = kPeriod; }

void btoken::set_white_one(int c) {
  c &= 0xFF;
  // Only a character with no role yet can become white, so a quote or comment delimiter is never
  // silently lost.
  if (classes[c] == kSpecial)
    classes[c] = kWhite;
  else
    error = kDeclError;
}

void btoken::set_white() {
  for (int c = 1; c < 256; ++c)
    if (std::isspace(c)) set_white_one(c);
}
void btoken::set_white(int c) { set_white_one(c); }
void btoken::set_white(int first, int last) {
  // With last below first, only first itself is declared.
  for (int c = first; c <= (last < first ? first : last); ++c) set_white_one(c);
}
void btoken::set_white(const char* text) {
  for (const char* p = text; p && *p; ++p) set_white_one(static_cast<unsigned char>(*p));
}

void btoken::set_id1_one(int c) {
  c &= 0xFF;
  if (classes[c] == kSpecial)
    classes[c] = kId1;
  else if (classes[c] == kDig)
    classes[c] = kDigId;
  else
    error = kDeclError;
}

void btoken::set_id1(int c) { set_id1_one(c); }
void btoken::set_id1(int first, int last) {
  for (int c = first; c <= (last < first ? first : last); ++c) set_id1_one(c);
}
void btoken::set_id1(const char* text) {
  for (const char* p = text; p && *p; ++p) set_id1_one(static_cast<unsigned char>(*p));
}

// The character 0 always ends the input, whatever a declaration asks.
void btoken::set_id0(int first, int last) {
  for (int c = first; c <= (last < first ? first : last); ++c)
    if (c & 0xFF) classes[c & 0xFF] = kId0;
}
void btoken::set_id0(const char* text) {
  for (const char* p = text; p && *p; ++p) classes[static_cast<unsigned char>(*p)] = kId0;
}

void btoken::set_alpha() {
  for (int c = 1; c < 256; ++c)
    if (std::isalpha(c)) classes[c] = kId0;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kDigId;
  // This goes through the checked path, so a second set_alpha finds '_' already kId1 and sets
  // error.
  set_id1('_');
}

void btoken::set_defaults() {
  set_alpha();
  set_white();
}

// ---- comment state ----------------------------------------------------------

// A depth past the record packs as the record's full depth.
int btoken::getstate() const {
  // The depth takes the low four bits and level i the four bits from 4*i. A two-character comment
  // holding a four-character one packs as 2 + (1 << 4) + (2 << 8) = 0x212.
  unsigned packed = static_cast<unsigned>(depth < kMaxDepth ? depth : kMaxDepth);
  for (int i = 1; i <= kPackedLevels; ++i) packed |= (nesting[i] & 0xFu) << (4 * i);
  return static_cast<int>(packed);
}

// Levels beyond the packed ones come back as two-character comments.
void btoken::setstate(int packed) {
  unsigned p = static_cast<unsigned>(packed);
  depth = static_cast<int32_t>(p & 0xF);
  for (int i = 1; i <= kMaxDepth; ++i)
    nesting[i] = i > depth ? 0 : i <= kPackedLevels ? static_cast<uint8_t>((p >> (4 * i)) & 0xF) : 1;
}

// ---- scanning ---------------------------------------------------------------

int btoken::gettoken() {
  // The token fields still hold the last token, so returning kind alone repeats it.
  if (pushed) {
    pushed = 0;
    return kind;
  }
  // Tested before white space is skipped: a block comment left open at a line end resumes here,
  // giving one kComment per line.
  if (depth > 0) {
    mark_start();
    kind = kComment;
    scan_comment();
    mark_end();
    return kind;
  }
  int c;
  do c = get_char() & 0xFF;
  while (classes[c] == kWhite);
  mark_start();
  if (c == 0) {
    mark_end();
    kind = kEof;
    return kind;
  }
  ch = static_cast<char>(c);
  // Stands for each character that no scanner below claims, such as a lone '.' or '/'.
  kind = kChar;
  switch (classes[c]) {
    case kId0:
      scan_identifier(c);
      break;
    case kDig:
    case kDigId:
      scan_number(c);
      break;
    case kSquote1:
    case kSquote2:
      scan_string(c);
      break;
    case kPeriod: {
      int n = get_char() & 0xFF;
      // The digit is only peeked at, then read again for scan_real. With int_value zeroed, ".5"
      // gives 0 + 5 * 0.1.
      unget_char(n);
      if (classes[n] == kDig || classes[n] == kDigId) {
        int_value = 0;
        scan_real(get_char() & 0xFF, true);
      }
      break;
    }
    case kC1a:
      open_comment(1);
      break;
    case kC1b:
      error = 5;
      break;
    case kC2a:
    case kC2ad:
      try_open4(c);
      break;
    case kCeol1:
      scan_line_comment();
      break;
    case kCeol2a:
    case kCeol2ab: {
      int n = get_char() & 0xFF;
      int wanted = classes[c] == kCeol2a ? kCeol2b : kCeol2ab;
      if (classes[n] == wanted) {
        scan_line_comment();
      } else {
        unget_char(n);
        try_open4(c);
      }
      break;
    }
    default:
      break;
  }
  mark_end();
  return kind;
}

void btoken::scan_identifier(int c) {
  kind = kIdent;
  token.resize(0);
  append_capped(token, c);
  for (;;) {
    c = get_char() & 0xFF;
    int k = classes[c];
    if (c == 0 || (k != kId0 && k != kId1 && k != kDigId)) break;
    // Past the limit characters are dropped but still consumed, so the tail of a long name does
    // not become a second token.
    append_capped(token, c);
  }
  unget_char(c);
}

// No escapes; a control character (line end, tab, end of input) ends the
// string unclosed and is consumed.
void btoken::scan_string(int quote) {
  kind = kString;
  string.resize(0);
  string_beyond.clear();
  for (;;) {
    int c = get_char() & 0xFF;
    // Only the quote that opened the string closes it; the other declared quote is ordinary text.
    if (c == quote) return;
    if (c < 32) {
      error = 1;
      return;
    }
    if (string.length() < bstring::kMaxText) string.push(static_cast<char>(c));
    else string_beyond.push_back(static_cast<char>(c));
  }
}

void btoken::scan_line_comment() {
  kind = kComment;
  for (;;) {
    int c = get_char() & 0xFF;
    if (c == '\n') return;
    if (c == 0) {
      // The end is given back so that the next gettoken reports kEof after this comment.
      unget_char(c);
      return;
    }
  }
}

bool btoken::try_open4(int c) {
  if (!opens4(c)) return false;
  int n = get_char() & 0xFF;
  if (second4(n)) {
    open_comment(2);
    return true;
  }
  unget_char(n);
  return false;
}

void btoken::open_comment(int level_kind) {
  kind = kComment;
  depth = 1;
  nesting[1] = static_cast<uint8_t>(level_kind);
  scan_comment();
}

// Continues the open comment to its end or to the line end. Levels past the
// record are counted but their kinds are not kept: there a closer of either
// kind closes one level, so every opener still needs a closer.
void btoken::scan_comment() {
  kind = kComment;
  auto push = [&](int level_kind) {
    if (++depth <= kMaxDepth) nesting[depth] = static_cast<uint8_t>(level_kind);
  };
  auto pop = [&] {
    if (depth <= kMaxDepth) nesting[depth] = 0;
    --depth;
  };
  // Whether the innermost level may be closed by a closer of this kind.
  auto innermost = [&](int level_kind) { return depth > kMaxDepth || nesting[depth] == level_kind; };
  while (depth > 0) {
    int c = get_char() & 0xFF;
    if (c == 0) {
      // depth stays above zero, so further calls come back here until the caller resets it, for
      // instance through setstate.
      error = 2;
      kind = kEof;
      unget_char(c);
      return;
    }
    // The line end is consumed and depth kept, which lets the next gettoken continue the comment.
    if (c == '\n') return;
    if (opens1(c)) {
      push(1);
    } else if (closes1(c)) {
      if (innermost(1)) pop();
    } else if (opens4(c)) {
      int n = get_char() & 0xFF;
      if (second4(n))
        push(2);
      else
        unget_char(n);
    } else if (third4(c) && innermost(2)) {
      int n = get_char() & 0xFF;
      if (closes4(n))
        pop();
      else
        unget_char(n);
    }
  }
}
