// The script tokenizers' configuration and their character source.
#include "engine/reader/ftoken.h"

#include "baselib/runtime/textfile.h"
#include "baselib/runtime/trace.h"

// Both tokenizers share this configuration and read through `file`, which is null until one is
// attached; until then get_char returns 0 and unget_char drops its character.
text_token::text_token() {
  TRACE("ftoken::constructor");
  set_defaults();
  set_quote('\'');
  set_quote('"');
  set_script_comments();
  set_period();
}

const char* text_token::fault_message(int code) {
  switch (code) {
    case 1:
      return "Un-terminated String";
    case 2:
      return "Un-terminated Comment";
    case 3:
      return "Integer Overflow (>9 digits)";
    case 5:
      return "Illegal Character";
    default:
      return nullptr;
  }
}

int text_token::get_char() { return file ? file->getc() : 0; }

void text_token::unget_char(int c) {
  if (file) file->ungetc(c);
}

void ftoken::attach(textfile* f, FILE* echo) {
  file = f;
  if (f) f->set_echo(echo);
}

// ftoken has no such destructor, so a script file stays open for its caller.
ttoken::~ttoken() {
  if (file) file->close();
}
