// rftoken: the tokenizer base reading bytes from a stdio file.
#include "baselib/runtime/rftoken.h"

#include <cctype>

rftoken::rftoken(char style) {
  set_defaults();
  set_quote('\'');
  set_quote('"');
  switch (std::toupper(static_cast<unsigned char>(style))) {
    case 'C':
      set_block_comment("/**/");
      set_line_comment("//");
      break;
    case 'F':
      set_script_comments();
      break;
    case 'P':
      set_block_comment("(**)");
      break;
    default:
      break;
  }
}

rftoken::~rftoken() { close(); }

// The former file is closed even when the new one can't be opened. A null path just closes and
// returns false.
bool rftoken::open(const char* path) {
  close();
  // Characters given back came from the former file and must not be read as the start of this one.
  nback_ = 0;
  file_ = path ? std::fopen(path, "r") : nullptr;
  return file_ != nullptr;
}

// False means either that nothing was open or that fclose failed.
bool rftoken::close() {
  if (!file_) return false;
  bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok;
}

// Returns 0 at the end of the file, on a read error and with no file open, so a zero byte in the
// text reads as the end too.
int rftoken::get_char() {
  if (nback_ > 0) return back_[--nback_];
  if (!file_) return 0;
  int c = std::getc(file_);
  return c == EOF ? 0 : c;
}

void rftoken::unget_char(int c) {
  if (nback_ < 2) back_[nback_++] = c;
}
