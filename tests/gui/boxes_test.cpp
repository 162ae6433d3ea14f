// Boxes and controls as the user meets them: a box as wide as its title, file dialogs whose
// columns show their contents, Show Plots only with plots to show, and the Exit question
// shown over the tab it asks about.
#include <QAbstractItemModel>
#include <QAction>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeView>

#include <string>

#include "engine/solve/pdethread.h"
#include "gui/editpage.h"
#include "gui/guipage.h"
#include "gui/jobrec.h"
#include "gui/textwindow.h"
#include "tests/gui/gui_fixture.h"

namespace {

class Boxes : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_window();
    stack = page_stack();
  }
  void TearDown() override {
    for (jobrec* j = stack->firstjob(); j; j = j->next)
      if (j->editpage) j->editpage->set_modified(false);
    stack->GUIcloseall();
    while (open_dialog()) open_dialog()->close();
  }
  jobrec* run_job(const std::string& name, const std::string& text) {
    jobrec* job = stack->GUIcreatejob(bstring(dir.write(name, text).c_str()), RUNJOB, false);
    if (job) stack->showjobtab(job);
    return job;
  }

  TempFolder dir;
  PageStack* stack = nullptr;
};

}  // namespace

// Mended fault: Find's "Not found" box was 133 pixels wide, its title cut to "F...". Each
// message box is as wide as its title beside the title bar's icon and buttons.
TEST_F(Boxes, TheNotFoundBoxShowsItsWholeTitle) {
  jobrec* job = run_job("find.pde", "TITLE 'find'\n");
  ASSERT_NE(job, nullptr);
  stack->GUIeditmode(job, MODE_EDIT | MODE_IDLE);
  answer_input("nowhere");
  QString title, text;
  int width = 0, needed = 0;
  on_dialog([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) return false;
    title = box->windowTitle();
    text = box->text();
    width = box->width();
    needed = box->fontMetrics().horizontalAdvance(title) + 150;
    screenshot(box, "not_found_box");
    box->accept();
    return true;
  });
  gui_window().actions.find->trigger();
  EXPECT_EQ(title, "Find");
  EXPECT_EQ(text, "Not found");
  EXPECT_GE(width, needed);
}

// Mended fault: the file dialogs cut their Size, Type and Date columns ("738...tes",
// "pla...ent"). Each column is as wide as what it shows.
TEST_F(Boxes, TheOpenDialogsColumnsShowTheirContents) {
  dir.write("a_script_with_a_long_name.pde", std::string(738, ' ') + "\n");
  dir.write("notes.txt", "text\n");
  program_settings.directory.assign((dir.path() + "/").c_str());
  int columns = 0, cut = 0;
  on_dialog([&](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    if (!d) return false;
    auto* tree = d->findChild<QTreeView*>("treeView");
    if (!tree || !tree->model()) return false;
    QAbstractItemModel* model = tree->model();
    const QModelIndex root = tree->rootIndex();
    if (model->rowCount(root) < 1 || model->data(model->index(0, 1, root)).toString().isEmpty()) return false;
    QCoreApplication::processEvents();
    const QFontMetrics fm = tree->fontMetrics();
    for (int c = 1; c < model->columnCount(root); ++c) {
      if (tree->isColumnHidden(c)) continue;
      ++columns;
      for (int r = 0; r < model->rowCount(root); ++r) {
        const QString shown = model->data(model->index(r, c, root)).toString();
        if (tree->header()->sectionSize(c) < fm.horizontalAdvance(shown)) {
          ++cut;
          ADD_FAILURE() << "'" << shown.toStdString() << "' in a column " << tree->header()->sectionSize(c)
                        << " pixels wide";
        }
      }
    }
    // The name column keeps room as well.
    EXPECT_GE(tree->header()->sectionSize(0), fm.horizontalAdvance("a_script_with_a_long_name.pde"));
    screenshot(d, "open_dialog_columns");
    d->reject();
    return true;
  });
  gui_window().actions.openfile->trigger();
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(cut, 0);
}

// Mended fault: Show Plots on a script never run showed a blank page and a status panel
// with a "log Timestep" plot for a steady script. It waits for the first run.
TEST_F(Boxes, ShowPlotsWaitsForTheFirstRun) {
  jobrec* job = run_job("steady.pde", "TITLE 'steady'\nVARIABLES\n  u\nEQUATIONS\n  u: del2(u) + 1 = 0\n"
                                      "BOUNDARIES\n  REGION 1\n    START(0, 0) VALUE(u) = 0\n"
                                      "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
  ASSERT_NE(job, nullptr);
  QAction* show = gui_window().actions.show;
  EXPECT_FALSE(show->isEnabled());
  stack->runjob(job, 0);
  ASSERT_TRUE(serve_until([&] {
    return job->pdepage->thread->state() == control::state_idle && (job->editmode & MODE_IDLE);
  }, 60));
  stack->GUIeditmode(job, MODE_EDIT | MODE_IDLE);
  EXPECT_TRUE(show->isEnabled());
  show->trigger();
  EXPECT_TRUE(job->pdepage->isVisible());
}

// Mended fault: the question on Exit ("... has been modified") was asked over whichever
// tab was in view. The tab it asks about comes into view first.
TEST_F(Boxes, TheExitQuestionShowsTheTabItAsksAbout) {
  jobrec* edited = run_job("err_main.pde", "TITLE 'main'\n");
  jobrec* other = run_job("other.pde", "TITLE 'other'\n");
  ASSERT_NE(edited, nullptr);
  ASSERT_NE(other, nullptr);
  edited->editpage->text()->appendPlainText("{ changed }");
  stack->showjobtab(other);
  ASSERT_EQ(stack->currentjob(), other);
  jobrec* shown = nullptr;
  on_dialog([&](QWidget* w) {
    bool asks = false;
    for (QLabel* l : w->findChildren<QLabel*>()) asks = asks || l->text().contains("err_main has been modified");
    if (!asks) return false;
    shown = stack->currentjob();
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (b->text() == "Cancel") b->click();
    return true;
  });
  gui_window().exitbutton();
  EXPECT_TRUE(serve_until([&] { return shown != nullptr; }, 5));
  EXPECT_EQ(shown, edited);
  EXPECT_EQ(stack->jobcount(), 2);
}
