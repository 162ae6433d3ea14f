// 1-based growable vector of counted strings: lines of text files and lists of names.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/runtime/bstring.h"

// Element 0 is allocated but unused. New elements are empty strings without a
// buffer; elements above the length keep their texts until reused or released.
// The array (not the texts) is counted on the calling thread's byte counter.
class bstringvector {
 public:
  bstringvector() = default;
  bstringvector(const bstringvector&) = delete;
  bstringvector& operator=(const bstringvector&) = delete;
  ~bstringvector() { release(true); }

  void create(int len, int cap);
  void resize(int len, int cap = 0);
  // free_texts false leaves the element buffers to whoever took them over.
  void release(bool free_texts = true);

  int append(const char* text);
  int append(const bstring& text);
  void assign(const bstringvector& other);
  void move(bstringvector& other);
  int find(const bstring& text) const;
  int casefind(const bstring& text) const;
  int find_or_add(const bstring& text);
  void insert_sorted(const bstring& text);
  int remove(int i);
  int remove(const bstring& text);
  void blank(const bstring& text);
  void fill(const bstring& text);
  void sort();
  void swap(int i, int j);
  void print(FILE* file, const char* title) const;
  void dump(FILE* file, const char* prefix, const char* suffix) const;

  bstring& operator[](int i) { return buf[i]; }
  const bstring& operator[](int i) const { return buf[i]; }
  int length() const { return len; }
  int capacity() const { return cap; }

  bstring* buf = nullptr;
  int32_t len = 0;
  int32_t cap = 0;

 private:
  // Takes element i out of use: its text is freed, the later ones move down.
  int remove_at(int i);
  bstring& grow_by_one();
};
