// The editor of one script file: loads it (expanding tabs, listing it as HTML when
// asked), saves it, and asks before a modified text is closed.
#pragma once
#include <QFrame>

#include "baselib/runtime/bstring.h"

class ColorSyntax;
class PageStack;
class TextWindow;

class EditPage : public QFrame {
  Q_OBJECT
 public:
  EditPage(PageStack* owner, const bstring& path, int tabid, QWidget* parent);
  ~EditPage() override;

  bool save();
  bool saveas(const bstring& target);
  // False when the page must stay open.
  bool asksave();
  void asksave_nocancel();

  const bstring& path() const { return path_; }
  void set_path(const bstring& p) { path_.assign(p.c_str()); }
  bool is_file(const char* file) const;
  bool modified() const;
  void set_modified(bool m);
  // The changes the user chose not to save are marked as such again: the close that
  // was to drop them did not happen.
  void keep_dropped_changes();
  // Marks the text unmodified after the user chose not to save it.
  void drop_changes();
  TextWindow* text() const { return text_; }
  ColorSyntax* highlighter() const { return syntax_; }
  int tabid() const { return tabid_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool write_to(const bstring& target);
  int ask(const char* cancel);

  bstring path_;
  TextWindow* text_ = nullptr;
  ColorSyntax* syntax_ = nullptr;
  PageStack* owner_;
  int tabid_;
  bool latin1_ = false;
  bool dropped_ = false;
};

// Tabs of loaded scripts become blanks up to multiples of this width; 0 keeps them.
extern int tab_width;
