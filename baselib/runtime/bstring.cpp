// bstring storage, editing, comparing, hashing and parsing.
#include "baselib/runtime/bstring.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "baselib/runtime/exception.h"

namespace {

// Keeps text in one heap block with a 16-bit length, a 16-bit capacity and a zero byte after the
// last character. Editing goes through resize, which calls grow for room, and then copies
// characters in. Because grow may free the old block, methods that accept a source inside the same
// string copy it first. Character positions count from 1, and searches return 0 for no match.
// Hashing, number parsing and path splitting build on the same storage.
int text_len(const char* t) { return t ? static_cast<int>(std::strlen(t)) : 0; }

}  // namespace

// Makes room for n characters. Beyond what the 16-bit length can count is an
// error, never a silent wrap of the length.
void bstring::grow(int n) {
  // Testing buf as well makes a string without a block get one even for n = 0, so resize can write
  // the terminator.
  if (n <= limit && buf) return;  // limit characters fit beside the terminator
  if (n > kMaxText) raise_uncle(format_text("String Length Overflow (%d > %d characters)", n, kMaxText).c_str());
  // Rounds up to 16 bytes with room for the terminator: n = 15 gives 16, n = 16 gives 32. At n =
  // 65535 the block is 65536 bytes and limit 65535, which still fits 16 bits.
  int size = ((n + 16) / 16) * 16;
  char* nb = static_cast<char*>(std::calloc(size, 1));
  if (!nb) throw std::bad_alloc();
  // The whole old block is copied, so the text survives; pointers into the old block are invalid
  // from here on.
  if (buf) std::memcpy(nb, buf, static_cast<size_t>(limit) + 1);
  std::free(buf);
  buf = nb;
  limit = static_cast<uint16_t>(size - 1);
}

// Keeps the text up to the shorter length and never shrinks the block; cap only reserves room.
// Characters gained inside an existing block are whatever was there before, so the caller has to
// fill them.
void bstring::resize(int l, int cap) {
  if (l < 0) l = 0;
  int n = l > cap ? l : cap;
  // Runs before len changes, so a string that would be too long raises and stays as it was.
  grow(n);
  len = static_cast<uint16_t>(l);
  buf[len] = 0;
}

bstring::bstring(int l, int cap) { resize(l, cap); }

bstring::bstring(const char* text) {
  int n = text_len(text);
  resize(0, n);
  if (n) std::memcpy(buf, text, n);
  len = static_cast<uint16_t>(n);
  buf[len] = 0;
}

bstring::bstring(const bstring& o) {
  resize(0, o.len > o.limit ? o.len : o.limit);
  if (o.len) std::memcpy(buf, o.buf, o.len);
  len = o.len;
  buf[len] = 0;
}

// The source is left without a block, and its next resize allocates a new one.
bstring::bstring(bstring&& o) noexcept : len(o.len), limit(o.limit), buf(o.buf) {
  o.len = 0;
  o.limit = 0;
  o.buf = nullptr;
}

bstring& bstring::operator=(const bstring& o) {
  if (this != &o) assign(o);
  return *this;
}

bstring& bstring::operator=(bstring&& o) noexcept {
  if (this != &o) move(o);
  return *this;
}

void bstring::release() {
  if (limit != 0 && buf == nullptr)
    std::printf("BAD RELEASE bstring(%p) LIMIT=%d ACCESS=%p", static_cast<void*>(this), limit,
                static_cast<void*>(buf));
  std::free(buf);
  buf = nullptr;
  len = 0;
  limit = 0;
}

void bstring::move(bstring& o) {
  // Without this test the string would free its own block and then keep the pointer.
  if (this == &o) return;
  if (buf) std::free(buf);
  len = o.len;
  limit = o.limit;
  buf = o.buf;
  o.len = 0;
  o.limit = 0;
  o.buf = nullptr;
}

bstring& bstring::assign(const char* text, int n) {
  int tl = text_len(text);
  // A count of zero or less means the whole text: assign("abc", 0) gives "abc". Callers that want
  // an empty string use resize(0). The text has to be zero-terminated even when a count is given,
  // as its length is measured first.
  if (n <= 0 || n > tl) n = tl;
  if (text && text >= buf && buf && text <= buf + limit) {  // assigning a piece of itself
    // Resizing could free the block that text points into, and memcpy must not be given
    // overlapping ranges.
    bstring copy(text);
    return assign(copy.c_str(), n);
  }
  resize(0, n);
  if (n) std::memcpy(buf, text, n);
  len = static_cast<uint16_t>(n);
  buf[len] = 0;
  return *this;
}

bstring& bstring::assign(const bstring& o) {
  if (this == &o) return *this;
  // Handled apart because a count of 0 would mean the whole text to the other overload.
  if (o.len == 0) {
    resize(0);
    return *this;
  }
  return assign(o.buf, o.len);
}

bstring& bstring::append(const char* text, int n) {
  int tl = text_len(text);
  if (n <= 0 || n > tl) n = tl;
  if (n == 0) {
    // Appending nothing still leaves the string with a block and a terminator.
    if (!buf) resize(0);
    return *this;
  }
  if (buf && text >= buf && text <= buf + limit) {
    bstring copy(text);
    return append(copy.c_str(), n);
  }
  // Needed because resize changes len, and the new characters start at the old end.
  int old = len;
  resize(old + n);
  std::memcpy(buf + old, text, n);
  buf[len] = 0;
  return *this;
}

bstring& bstring::append(const bstring& o) {
  if (o.len == 0) return *this;
  if (&o == this) {
    bstring copy(o);
    return append(copy.c_str(), copy.len);
  }
  return append(o.buf, o.len);
}

bstring& bstring::push(char c) {
  int old = len;
  resize(old + 1);
  // Written after resize, which has already put the terminator one place further on.
  buf[old] = c;
  return *this;
}

unsigned char bstring::pop() {
  if (len == 0) return 0;
  unsigned char c = static_cast<unsigned char>(buf[len - 1]);
  --len;
  buf[len] = 0;
  return c;
}

bstring& bstring::concat(const char* a, const char* b, const char* c, const char* d, const char* e, const char* f) {
  // Overwrites or frees the old text, so b to f must not point into this string. Null arguments
  // are skipped.
  assign(a, 0);
  for (const char* t : {b, c, d, e, f})
    if (t) append(t, 0);
  return *this;
}

bstring& bstring::fill(char c) {
  for (int i = 0; i < len; ++i) buf[i] = c;
  return *this;
}

bstring& bstring::substr(const bstring& source, int pos, int n) {
  if (&source == this) {
    bstring copy(source);
    return substr(copy, pos, n);
  }
  if (!buf) resize(0, 8);
  if (pos < 1 || pos > source.len || n <= 0) {
    resize(0);
    return *this;
  }
  // Cuts the count to what is left: "hello" from 4 for 10 characters gives "lo".
  if (n > source.len - pos + 1) n = source.len - pos + 1;
  resize(n);
  std::memcpy(buf, source.buf + pos - 1, n);
  buf[n] = 0;
  return *this;
}

bstring& bstring::remove(int pos, int n) {
  if (pos < 1 || pos > len || n <= 0) return *this;
  if (n > len - pos + 1) n = len - pos + 1;
  // For "hello", removing 2 characters at 2 moves "lo" down to give "hlo"; memmove is needed
  // because the ranges can overlap.
  std::memmove(buf + pos - 1, buf + pos - 1 + n, len - (pos - 1 + n));
  len = static_cast<uint16_t>(len - n);
  buf[len] = 0;
  return *this;
}

bstring& bstring::insert(const bstring& o, int pos) {
  if (o.len == 0) return *this;
  if (&o == this) {
    bstring copy(o);
    return insert(copy, pos);
  }
  if (pos < 1) pos = 1;
  if (pos > len + 1) pos = len + 1;
  int old = len;
  resize(old + o.len);
  // The tail moves first, or the inserted text would overwrite it: "XY" at 2 in "ab" shifts "b" by
  // two and gives "aXYb".
  std::memmove(buf + pos - 1 + o.len, buf + pos - 1, old - (pos - 1));
  std::memcpy(buf + pos - 1, o.buf, o.len);
  buf[len] = 0;
  return *this;
}

int bstring::span(const bstring& source, int pos, const char* delimiters) {
  if (&source == this) {
    bstring copy(source);
    return span(copy, pos, delimiters);
  }
  int n = 0;
  if (pos >= 1 && pos <= source.len) {
    // Takes characters up to a delimiter or the end of the source; null delimiters take the whole
    // rest. A zero byte is tested separately because strchr would find it as the terminator of the
    // delimiter list.
    const char* start = source.buf + pos - 1;
    int room = source.len - pos + 1;
    while (n < room && !(delimiters && start[n] && std::strchr(delimiters, start[n]))) ++n;
    assign(start, n);
    // assign with a count of 0 has just copied the whole rest, so it is emptied again.
    if (n == 0) resize(0);
  } else {
    resize(0);
  }
  return n;
}

// Returns the position where the next line starts: "ab\r\ncd" gives "ab" and 5, then "cd" and 7.
// At the end it keeps returning length + 1 with an empty string, so the caller has to compare
// positions to stop. The text must not lie in this string's own block, since it is read again
// after assign.
int bstring::getline(const char* text, int pos) {
  if (!text) return 0;
  if (pos < 1) pos = 1;
  int tl = text_len(text);
  if (pos > tl + 1) pos = tl + 1;
  int i = pos - 1;
  int start = i;
  while (text[i] && text[i] != '\r' && text[i] != '\n') ++i;
  if (i - start > 0)
    assign(text + start, i - start);
  else
    resize(0);
  if (text[i] == '\r') {
    ++i;
    if (text[i] == '\n') ++i;
  } else if (text[i] == '\n') {
    ++i;
  }
  return i + 1;
}

bstring& bstring::trim() {
  if (len == 0) return *this;
  // Both loops stop at one character, so a string of blanks alone becomes a single blank. Tabs are
  // kept.
  int end = len;
  while (end > 1 && buf[end - 1] == ' ') --end;
  int start = 0;
  while (start < end - 1 && buf[start] == ' ') ++start;
  int n = end - start;
  if (start > 0) std::memmove(buf, buf + start, n);
  len = static_cast<uint16_t>(n);
  buf[len] = 0;
  return *this;
}

bstring& bstring::upper() {
  // The cast matters because toupper is undefined for negative values, which a signed char above
  // 127 would give.
  for (int i = 0; i < len; ++i) buf[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(buf[i])));
  return *this;
}

bstring& bstring::lower() {
  for (int i = 0; i < len; ++i) buf[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(buf[i])));
  return *this;
}

int bstring::compare(const bstring& o) const {
  // Length decides first, so "b" sorts before "aa"; the overload for plain text compares
  // alphabetically and may give the opposite sign.
  if (len != o.len) return len < o.len ? -1 : 1;
  if (len == 0) return 0;
  return std::strncmp(buf, o.buf, len);
}

int bstring::compare(const char* text) const { return std::strcmp(c_str(), text ? text : ""); }

int bstring::casecompare(const bstring& o) const {
  if (len != o.len) return len < o.len ? -1 : 1;
  return strcasecmp(c_str(), o.c_str());
}

int bstring::casecompare(const char* text) const { return strcasecmp(c_str(), text ? text : ""); }

int bstring::find(const char* text) const {
  // An empty text is found at 1, the same answer casefind gives.
  if (!text || !*text) return 1;
  const char* hit = std::strstr(c_str(), text);
  return hit ? static_cast<int>(hit - c_str()) + 1 : 0;
}

int bstring::find(const bstring& o) const { return find(o.c_str()); }

int bstring::casefind(const bstring& o) const {
  if (o.len == 0) return 1;
  // The bound keeps i + k inside the string; a longer o skips the loop and gives 0.
  for (int i = 0; i + o.len <= len; ++i) {
    int k = 0;
    while (k < o.len && std::toupper(static_cast<unsigned char>(buf[i + k])) ==
                            std::toupper(static_cast<unsigned char>(o.buf[k])))
      ++k;
    if (k == o.len) return i + 1;
  }
  return 0;
}

namespace {

inline uint32_t rotl1(uint32_t h) { return (h << 1) | (h >> 31); }

uint32_t hash_bytes(const char* t, int n, uint32_t seed) {
  uint32_t h = 0;
  // The seed enters at every byte, not just at the start. With seed 0, "ab" gives 97, then 194 ^
  // 98 = 160.
  for (int i = 0; i < n; ++i) h = rotl1(h) ^ seed ^ static_cast<unsigned char>(t[i]);
  return h;
}

uint32_t hash16_bytes(const char* t, int n, uint32_t seed) {
  uint32_t h = 0;
  // A plain shift loses the top bits, so with the same seed only the last 32 bytes influence the
  // result, where hash_bytes rotates and keeps them all. The upper half is then folded into the
  // lower.
  for (int i = 0; i < n; ++i) h = (h << 1) ^ seed ^ static_cast<unsigned char>(t[i]);
  return (h ^ (h >> 16)) & 0xFFFFu;
}

}  // namespace

uint32_t bstring::hash() const { return hash_bytes(c_str(), len, 0); }
uint32_t bstring::hash(uint32_t seed) const { return hash_bytes(c_str(), len, seed); }
uint32_t bstring::hash16() const { return hash16_bytes(c_str(), len, 0); }
uint32_t bstring::hash16(uint32_t seed) const { return hash16_bytes(c_str(), len, seed); }
// Uses the same loop as bstring::hash, so a plain text and a bstring with the same characters get
// the same value.
uint32_t string_hash(const char* t) { return hash_bytes(t ? t : "", text_len(t), 0); }
uint32_t string_hash(const char* t, uint32_t seed) { return hash_bytes(t ? t : "", text_len(t), seed); }
uint32_t string_hash16(const char* t) { return hash16_bytes(t ? t : "", text_len(t), 0); }
uint32_t string_hash16(const char* t, uint32_t seed) { return hash16_bytes(t ? t : "", text_len(t), seed); }

void text_upper(char* t) {
  for (; t && *t; ++t) *t = static_cast<char>(std::toupper(static_cast<unsigned char>(*t)));
}

void text_lower(char* t) {
  for (; t && *t; ++t) *t = static_cast<char>(std::tolower(static_cast<unsigned char>(*t)));
}

int bstring::to_int(int base) const {
  const char* p = c_str();
  bool neg = false;
  if (*p == '-') {
    neg = true;
    ++p;
  }
  int value = 0;
  for (; *p; ++p) {
    char c = *p;
    int d;
    if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      d = c - '0';
    // Reading stops at the first character whose value is not below base: "12x" in base 10 gives
    // 12, and a leading blank gives 0.
    if (d < 0 || d >= base) break;
    // Unsigned arithmetic wraps on long input, where a signed overflow would be undefined. "1F" in
    // base 16 goes 1, then 1 * 16 + 15 = 31.
    value = static_cast<int>(static_cast<unsigned>(value) * static_cast<unsigned>(base) + static_cast<unsigned>(d));
  }
  return neg ? -value : value;
}

void bstring::print(FILE* f) const {
  if (len)
    std::fprintf(f, "%s\n", buf);
  else
    std::fputs("\n", f);
}

void bstring::fput(FILE* f, const char* prefix, const char* suffix) const {
  if (prefix) std::fputs(prefix, f);
  if (len) std::fputs(buf, f);
  if (suffix) std::fputs(suffix, f);
}

void bstring::dump(FILE* f, const char* prefix, const char* suffix) const {
  if (prefix) std::fputs(prefix, f);
  std::fprintf(f, "(%d,%d,%p)", len, limit, static_cast<void*>(buf));
  if (len) std::fputs(buf, f);
  std::fputs(suffix ? suffix : "\n", f);
}

void split_path(const char* path, bstring& dir, bstring& name, bstring& ext, char separator) {
  // Working on a copy lets path point into one of the three results. "/a/b.c/d.txt" splits into
  // "/a/b.c/", "d" and ".txt".
  bstring p(path ? path : "");
  while (p.len > 0 && p.buf[p.len - 1] == ' ') p.pop();
  int n = p.len;
  int dot = -1;
  for (int i = n - 1; i >= 0; --i) {
    char c = p.buf[i];
    // Stopping at a separator keeps a dot in a directory name from starting an extension: "/a.b/c"
    // has none.
    if (c == separator || c == ':') break;
    if (c == '.') {
      dot = i;
      break;
    }
  }
  int stem_end = dot >= 0 ? dot : n;
  if (dot >= 0)
    ext.assign(p.buf + dot, n - dot);
  else
    ext.resize(0);
  int sep = -1;
  for (int i = stem_end - 1; i >= 0; --i) {
    if (p.buf[i] == separator || p.buf[i] == ':') {
      sep = i;
      break;
    }
  }
  if (sep >= 0)
    dir.assign(p.buf, sep + 1);
  else
    dir.resize(0);
  // Zero when nothing stands between separator and dot: ".profile" gives an empty name and the
  // extension ".profile".
  int nl = stem_end - (sep + 1);
  if (nl > 0)
    name.assign(p.buf + sep + 1, nl);
  else
    name.resize(0);
}
