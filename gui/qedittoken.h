// The editor's tokenizer: reads one line of a script and records each token's columns.
#pragma once
#include <QByteArray>

#include "baselib/runtime/btoken.h"

class qedittoken : public btoken {
 public:
  qedittoken();

  // Takes the line's 8-bit text; columns count from 1.
  void load(const QByteArray& text);
  bool more() const { return position_ < text_.size(); }

  // After the last character a newline, on every further call.
  int get_char() override;
  void unget_char(int c) override;
  void mark_start() override;
  void mark_end() override;

  int start_column() const { return start_; }
  int end_column() const { return end_; }
  int paragraphs() const { return paragraphs_; }
  void reset() { paragraphs_ = 0; }

 private:
  QByteArray text_;
  int paragraphs_ = 0;
  int position_ = 0;
  int start_ = 1;
  int end_ = 1;
};
