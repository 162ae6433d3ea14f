// Tokenizers of descriptor scripts (ftoken) and of TABLE and TRANSFER files (ttoken):
// one configuration reading the characters of a text file.
#pragma once
#include <cstdio>

#include "baselib/runtime/btoken.h"

class textfile;

// Identifiers of letters, digits and "_"; strings in ' or "; comments in "{}" and
// "/* */" (nesting) and from "!" to the line end; a "." before a digit starts a number.
class text_token : public btoken {
 public:
  text_token();

  int get_char() override;
  void unget_char(int c) override;

  // The message of a fault the tokenizer left in `error`; null for a declaration's.
  static const char* fault_message(int code);

  textfile* file = nullptr;
};

class ftoken : public text_token {
 public:
  // Reads the file from now on; every line it reads is listed on the echo stream.
  void attach(textfile* f, FILE* echo);
};

class ttoken : public text_token {
 public:
  // Closes the file attached, if any.
  ~ttoken() override;
};
