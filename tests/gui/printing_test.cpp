// Printing text from the menus: the agreement's Print button and Print Script put every
// word on the page, within its margins.
#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "gui/editpage.h"
#include "gui/jobrec.h"
#include "gui/showeula.h"
#include "tests/gui/gui_fixture.h"

namespace {

// Answers the next print dialog: a PDF into the file.
void answer_print_dialog(const std::string& pdf) {
  on_dialog([pdf](QWidget* w) {
    auto* d = qobject_cast<QPrintDialog*>(w);
    if (!d) return false;
    // The dialog takes the file from its own field when accepted.
    if (auto* field = d->findChild<QLineEdit*>("filename")) field->setText(QString::fromStdString(pdf));
    d->printer()->setOutputFileName(QString::fromStdString(pdf));
    d->accept();
    return true;
  });
}

std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The columns of the page's picture that hold ink, as fractions of the width: the
// leftmost and the rightmost.
std::pair<double, double> inked_columns(const std::string& pdf) {
  const std::string pgm = command_output("/usr/bin/pdftoppm -r 30 -gray -f 1 -l 1 '" + pdf + "'");
  int w = 0, h = 0, maxval = 0, used = 0;
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &maxval, &used) != 3 || w <= 0) return {-1, -1};
  const unsigned char* pixels = reinterpret_cast<const unsigned char*>(pgm.data()) + used + 1;
  if (pgm.size() < static_cast<size_t>(used + 1 + w * h)) return {-1, -1};
  int left = w, right = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixels[y * w + x] < maxval / 2) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return {static_cast<double>(left) / w, static_cast<double>(right) / w};
}

}  // namespace

// Mended fault: each paragraph was printed as one line from the left margin on, so a
// paragraph wider than the page ran off its right edge and the words past it were lost
// (the agreement's every long paragraph, a script's long lines). Paragraphs now wrap
// within the margins and every word is on the page.
TEST(Printing, TheAgreementAndAScriptPrintEveryWordWithinTheMargins) {
  if (!std::filesystem::exists("/usr/bin/pdftotext") || !std::filesystem::exists("/usr/bin/pdftoppm"))
    GTEST_SKIP() << "poppler's tools are not installed";
  MainWindow& window = gui_window();
  TempFolder dir;

  // The agreement, printed from its own dialog, which stays open until Cancel.
  const std::string agreement_pdf = dir.file("agreement.pdf");
  answer_print_dialog(agreement_pdf);
  bool printed_from_dialog = false;
  on_dialog([&](QWidget* w) {
    if (!qobject_cast<ShowEula*>(w)) return false;
    w->findChild<QAbstractButton*>("printbutton")->click();
    printed_from_dialog = w->isVisible();
    w->findChild<QAbstractButton*>("cancelbutton")->click();
    return true;
  });
  window.actions.eula->trigger();
  EXPECT_TRUE(printed_from_dialog);

  // A script with a comment line far wider than the page.
  std::string comment = "{";
  for (int i = 1; i <= 40; ++i) comment += " word" + std::to_string(i);
  comment += " }";
  const std::string script = "TITLE 'Printed'\n" + comment + "\nVARIABLES\n  u\nEND\n";
  jobrec* job = page_stack()->GUIcreatejob(bstring(dir.write("printed.pde", script).c_str()), RUNJOB, false);
  ASSERT_NE(job, nullptr);
  page_stack()->showjobtab(job);
  page_stack()->GUIeditmode(job, MODE_EDIT | MODE_IDLE);
  const std::string script_pdf = dir.file("script.pdf");
  answer_print_dialog(script_pdf);
  window.actions.print->trigger();

  struct Case {
    std::string pdf, text;
  };
  for (const Case& c : {Case{agreement_pdf, agreement_text()}, Case{script_pdf, script}}) {
    SCOPED_TRACE(c.pdf);
    ASSERT_TRUE(std::filesystem::exists(c.pdf)) << "nothing was printed";
    EXPECT_EQ(words(command_output("/usr/bin/pdftotext -q '" + c.pdf + "' -")), words(c.text));
    // The text lies between the margins of a twelfth of the page's width.
    auto [left, right] = inked_columns(c.pdf);
    EXPECT_GT(left, 1.0 / 24);
    EXPECT_LT(right, 1 - 1.0 / 24);
  }
  page_stack()->GUIcloseall();
}
