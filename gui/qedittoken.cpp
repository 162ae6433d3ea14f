// The editor's tokenizer over one line of text.
#include "gui/qedittoken.h"

qedittoken::qedittoken() {
  set_defaults();
  set_quote('\'');
  set_quote('"');
  set_script_comments();
  // A line's end is a token of its own, so that no token runs past its line.
  classes[static_cast<unsigned char>('\n')] = kSpecial;
}

void qedittoken::load(const QByteArray& text) {
  text_ = text;
  ++paragraphs_;
  position_ = 0;
}

int qedittoken::get_char() {
  int c = position_ < text_.size() ? static_cast<unsigned char>(text_[position_]) : '\n';
  ++position_;
  // A NUL inside a line would end the input; it is read as a blank.
  return c == 0 ? ' ' : c;
}

void qedittoken::unget_char(int) { --position_; }

void qedittoken::mark_start() { start_ = position_ > 0 ? position_ : 1; }

void qedittoken::mark_end() { end_ = position_ > 0 ? position_ : 1; }
