// Syntax colouring of the script editor, line by line: keywords, strings, comments
// and the rest each in their colour; the same pass can write an HTML listing.
#pragma once
#include <cstdio>

#include <QColor>
#include <QSyntaxHighlighter>

#include "baselib/runtime/lrtables.h"
#include "gui/qedittoken.h"

class QTextDocument;

struct ColorSet {
  QColor text, keyword, string, comment;
};

class ColorSyntax : public QSyntaxHighlighter {
  Q_OBJECT
 public:
  ColorSyntax(QTextDocument* document, const ColorSet& colours);
  ~ColorSyntax() override;

  // The keyword rows: from the first whose name starts with a letter to the last given.
  void set_keywords(const char (*rows)[lrtables::kNameSize], int first, int last);
  bool iskeyword(const char* word) const;
  // Colours one line; the result is the comment state passed to the next line
  // (0 outside comments).
  int colourparagraph(const QString& text, int previous_state);

  // Writes the whole text once as an HTML listing beside the script, then closes it;
  // one line on standard output when it cannot be created.
  void html_listing(const QString& script_path);

  const ColorSet& colours() const { return colours_; }
  qedittoken& tokenizer() { return token_; }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  void list_token(const QByteArray& line, int start, int end, int kind, int& previous_end);

  const char (*rows_)[lrtables::kNameSize] = nullptr;
  int count_ = 0;
  FILE* listing_ = nullptr;
  ColorSet colours_;
  qedittoken token_;
};
