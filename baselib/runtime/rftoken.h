// Tokenizer over a C stdio file, with the comment style chosen by a letter.
#pragma once
#include <cstdio>

#include "baselib/runtime/btoken.h"

class rftoken : public btoken {
 public:
  // 'C': "/**/" and "//"; 'F': "{}", "/**/" and "!"; 'P': "(**)"; any other
  // letter: no comments. Case is ignored. Both quotes are declared.
  explicit rftoken(char style);
  // Closes a file still open, so that an owner's early exit cannot leak it.
  ~rftoken() override;

  bool open(const char* path);
  bool close();
  bool is_open() const { return file_ != nullptr; }

  int get_char() override;
  void unget_char(int c) override;

 private:
  FILE* file_ = nullptr;
  // Characters given back, read again last in first out; stdio keeps only one.
  int back_[2] = {};
  int nback_ = 0;
};
