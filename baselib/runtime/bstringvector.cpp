// bstringvector storage, growth, searching, ordering and printing.
#include "baselib/runtime/bstringvector.h"

#include <new>
#include <utility>

#include "baselib/runtime/exception.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"

namespace {

// Manages the string array behind a 1-based vector and keeps its byte count in step with each
// allocation and deletion. Additions take their element from grow_by_one(), which leads to
// resize() when the array is full, so references to elements may die there. Reordering and removal
// swap the fields of neighbouring or chosen elements instead of copying texts. Searches run
// linearly from element 1.
int64_t array_bytes(int cap) { return static_cast<int64_t>(cap + 1) * static_cast<int64_t>(sizeof(bstring)); }

// An array of cap + 1 strings without buffers.
bstring* new_array(int cap) {
  // The storage is raw and each string is built in place, which is why delete_array() runs the
  // destructors by hand.
  bstring* a = static_cast<bstring*>(::operator new(sizeof(bstring) * static_cast<size_t>(cap + 1)));
  bstring none;
  none.release();
  for (int i = 0; i <= cap; ++i) new (a + i) bstring(std::move(none));  // a moved-from blank stays blank
  account_bytes(array_bytes(cap));
  return a;
}

// Needs the cap the array was made with, as it sets both the number of destructors run and the
// bytes taken off the count.
void delete_array(bstring* a, int cap) {
  for (int i = 0; i <= cap; ++i) a[i].~bstring();
  ::operator delete(a);
  account_bytes(-array_bytes(cap));
}

// Swaps two texts without touching their buffers.
void exchange(bstring& a, bstring& b) {
  std::swap(a.len, b.len);
  std::swap(a.limit, b.limit);
  std::swap(a.buf, b.buf);
}

}  // namespace

void bstringvector::create(int l, int c) {
  TRACE("bstringvector::create");
  if (buf) raise_uncle("VECTOR NOT EMPTY");
  if (l < 0) l = 0;
  int n = l > c ? l : c;
  buf = new_array(n);
  cap = n;
  len = l;
}

void bstringvector::resize(int l, int c) {
  TRACE("bstringvector::resize");
  if (l < 0) l = 0;
  int n = l > c ? l : c;
  if (!buf) {
    create(l, n);
    return;
  }
  if (n > cap) {
    bstring* a = new_array(n);
    // Only texts up to the length move over; those above it are freed with the old array.
    for (int i = 1; i <= len; ++i) a[i].move(buf[i]);
    delete_array(buf, cap);
    buf = a;
    cap = n;
  }
  // Without a new array, raising the length brings back whatever texts the elements still hold;
  // nothing is cleared.
  len = l;
}

void bstringvector::release(bool free_texts) {
  TRACE("bstringvector::release");
  if (buf) {
    if (!free_texts)
      for (int i = 1; i <= cap; ++i) {
        // With its fields cleared, an element has no buffer left for its destructor to free. The
        // loop runs to cap because delete_array() destroys the elements above the length too.
        buf[i].buf = nullptr;
        buf[i].len = 0;
        buf[i].limit = 0;
      }
    delete_array(buf, cap);
  }
  buf = nullptr;
  len = 0;
  cap = 0;
}

bstring& bstringvector::grow_by_one() {
  // Capacity grows from 0 to 10, then 22, then 37, so a run of appends seldom reallocates. The
  // returned element may hold an old text, which the caller must overwrite.
  if (cap < len + 1)
    resize(len + 1, cap * 5 / 4 + 10);
  else
    len += 1;
  return buf[len];
}

int bstringvector::append(const char* text) {
  grow_by_one().assign(text, 0);
  return len;
}

int bstringvector::append(const bstring& text) {
  if (buf && &text >= buf && &text <= buf + cap) {  // one of our own elements may move
    bstring copy(text);
    return append(copy);
  }
  grow_by_one().assign(text);
  return len;
}

void bstringvector::assign(const bstringvector& other) {
  if (&other == this) return;
  // An existing array that is large enough is kept. If other is empty, buf may stay null, since
  // the loop below then does not run.
  if (cap < other.len) resize(other.len, other.cap);
  for (int i = 1; i <= other.len; ++i) buf[i].assign(other.buf[i]);
  len = other.len;
}

void bstringvector::move(bstringvector& other) {
  // Without this test release() would destroy the very array about to be taken over.
  if (&other == this) return;
  release(true);
  buf = other.buf;
  len = other.len;
  cap = other.cap;
  other.buf = nullptr;
  other.len = 0;
  other.cap = 0;
}

int bstringvector::find(const bstring& text) const {
  for (int i = 1; i <= len; ++i)
    if (buf[i].compare(text) == 0) return i;
  return 0;
}

int bstringvector::casefind(const bstring& text) const {
  for (int i = 1; i <= len; ++i)
    if (buf[i].casecompare(text) == 0) return i;
  return 0;
}

int bstringvector::find_or_add(const bstring& text) {
  int i = find(text);
  if (i) return i;
  // Reuses the first empty element, such as one left by blank(), so the other indexes stay valid:
  // adding "d" to "a", "", "c" returns 2.
  for (i = 1; i <= len; ++i)
    if (buf[i].empty()) {
      buf[i].assign(text);
      return i;
    }
  return append(text);
}

// Expects ascending order by compare() and drops a text already present. For "b" into "a", "c",
// "d", at is 2; the new last element is swapped down to that place and then filled.
void bstringvector::insert_sorted(const bstring& text) {
  int at = len + 1;
  for (int i = 1; i <= len; ++i) {
    int c = buf[i].compare(text);
    if (c == 0) return;
    if (c > 0) {
      at = i;
      break;
    }
  }
  // Taken before growing, because text may refer into the array that growth frees.
  bstring copy(text);
  grow_by_one();
  for (int i = len; i > at; --i) exchange(buf[i], buf[i - 1]);
  buf[at].assign(copy);
}

// The caller must have checked that i lies in 1 to len. The freed element is swapped upwards until
// it sits just above the new length, so no other text is lost or copied.
int bstringvector::remove_at(int i) {
  buf[i].release();
  for (int k = i; k < len; ++k) exchange(buf[k], buf[k + 1]);
  len -= 1;
  return len;
}

int bstringvector::remove(int i) {
  if (i < 1) return 1;
  if (i > len) return len + 1;
  return remove_at(i);
}

int bstringvector::remove(const bstring& text) {
  int i = find(text);
  // A text that is not found gives len + 1, while a removal gives the reduced length.
  return i ? remove_at(i) : len + 1;
}

void bstringvector::blank(const bstring& text) {
  int i = find(text);
  if (i) buf[i].resize(0);
}

void bstringvector::fill(const bstring& text) {
  // Protects the source when text is itself an element of this vector.
  bstring copy(text);
  for (int i = 1; i <= len; ++i) buf[i].assign(copy);
}

// After pass i, element i holds the smallest of the remaining texts. The number of comparisons is
// quadratic, 10 for 5 elements, but no text is allocated or copied.
void bstringvector::sort() {
  for (int i = 1; i < len; ++i)
    for (int j = i + 1; j <= len; ++j)
      if (buf[i].compare(buf[j]) > 0) exchange(buf[i], buf[j]);
}

void bstringvector::swap(int i, int j) {
  if (i == j || i < 1 || j < 1 || i > len || j > len) return;
  exchange(buf[i], buf[j]);
}

void bstringvector::print(FILE* file, const char* title) const {
  std::fprintf(file, "\n        %s\n", title ? title : "");
  for (int i = 1; i <= len; ++i) std::fprintf(file, "%5u | %s\n", static_cast<unsigned>(i), buf[i].c_str());
}

void bstringvector::dump(FILE* file, const char* prefix, const char* suffix) const {
  if (prefix) std::fputs(prefix, file);
  std::fprintf(file, "(%d,%d,%p)", len, cap, static_cast<void*>(buf));
  std::fputs(suffix ? suffix : "\n", file);
}
