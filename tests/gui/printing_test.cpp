// Printing text from the menus: the agreement's Print button and Print Script put every
// word on the page, within its margins.
#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QApplication>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/solve/pdethread.h"
#include "gui/editpage.h"
#include "gui/guipage.h"
#include "gui/pagestack.h"
#include "gui/plotpane.h"
#include "gui/plotpanel.h"
#include "gui/jobrec.h"
#include "gui/showeula.h"
#include "support/test_source.h"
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

// The box of the page's picture that holds ink, as fractions of the width and the height:
// left, top, right, bottom.
std::array<double, 4> inked_box(const std::string& pdf) {
  const std::string pgm = command_output("/usr/bin/pdftoppm -r 30 -gray -f 1 -l 1 '" + pdf + "'");
  int w = 0, h = 0, maxval = 0, used = 0;
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &maxval, &used) != 3 || w <= 0 || h <= 0) return {-1, -1, -1, -1};
  const unsigned char* pixels = reinterpret_cast<const unsigned char*>(pgm.data()) + used + 1;
  if (pgm.size() < static_cast<size_t>(used + 1 + w * h)) return {-1, -1, -1, -1};
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixels[y * w + x] < maxval * 7 / 8) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return {double(left) / w, double(top) / h, double(right) / w, double(bottom) / h};
}

// Picks the item of the pane's menu.
void pick_from_pane_menu(PlotPane* pane, const QString& item) {
  on_top_level([item](QWidget* w) {
    auto* menu = qobject_cast<QMenu*>(w);
    if (!menu) return false;
    for (QAction* a : menu->actions()) {
      if (a->text() != item) continue;
      menu->setActiveAction(a);
      QTest::keyClick(menu, Qt::Key_Return);
      return true;
    }
    menu->close();
    return true;
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), pane->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(pane, &event);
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

namespace {

// A pane printed from its menu fills the page as far as its 4:3 shape allows, the mode list
// of an eigenvalue run as much as a plot. Mended fault: the mode list was drawn into the
// plot area's part of its pane, so that on the page (and on the screen) it filled only the
// top-left 0.64 x 0.85 of it, its date in the middle of the line.
TEST(Printing, APanePrintedFromItsMenuFillsThePage) {
  if (!std::filesystem::exists("/usr/bin/pdftoppm") || !std::filesystem::exists("/usr/bin/pdfinfo"))
    GTEST_SKIP() << "poppler's tools are not installed";
  gui_window();
  PageStack* stack = page_stack();
  TempFolder dir;
  const std::string script = dir.write("drum.pde", read_test_source("../examples/drum_mode_plots.pde"));
  jobrec* job = stack->GUIcreatejob(bstring(script.c_str()), RUNJOB, false);
  ASSERT_NE(job, nullptr);
  PDEThread* thread = job->pdepage->thread;
  stack->runjob(job, 0);
  ASSERT_TRUE(serve_until([&] { return thread->state() == control::state_idle && (job->editmode & MODE_IDLE); }, 180));
  stack->GUIeditmode(job, MODE_PLOT | MODE_IDLE);
  serve_until([] { return false; }, 1);
  PDEPanelFrame& panel = *job->pdepage->plots;
  ASSERT_GE(panel.count, 2);
  // Pane 1 is the mode list, pane 2 the contour plot.
  for (int pane : {1, 2}) {
    SCOPED_TRACE(pane);
    const std::string pdf = dir.file("pane" + std::to_string(pane) + ".pdf");
    answer_print_dialog(pdf);
    pick_from_pane_menu(panel.pane(pane), "Print");
    ASSERT_TRUE(serve_until([&] { return std::filesystem::exists(pdf); }, 10)) << "nothing was printed";
    const std::string info = command_output("/usr/bin/pdfinfo '" + pdf + "'");
    double w = 0, h = 0;
    const auto at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info;
    std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h);
    EXPECT_GT(w, h) << "a pane prints across the page";
    // The caption block's title and date open the page at its top corners, the status
    // line closes it at the bottom.
    const std::array<double, 4> box = inked_box(pdf);
    EXPECT_LT(box[0], 0.1) << "left";
    EXPECT_LT(box[1], 0.1) << "top";
    EXPECT_GT(box[2], 0.85) << "right";
    EXPECT_GT(box[3], 0.85) << "bottom";
  }
  stack->GUIcloseall();
}

}  // namespace
