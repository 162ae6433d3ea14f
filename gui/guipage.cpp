// The page base: its panels and their layout.
#include "gui/guipage.h"

#include "gui/about.h"
#include "gui/panels.h"
#include "gui/plotpanel.h"
#include "gui/sidepanel.h"

GUIPage::GUIPage(jobrec* owner, const bstring& file, QWidget* parent) : QFrame(parent), job(owner) {
  setObjectName(QString::fromUtf8(file.c_str()));
  bstring dir, ext;
  split_path(file.c_str(), dir, name, ext, '/');
  if (parent) setGeometry(parent->rect());
  // Legend popups may reach beyond the page's side panel: they lie on the page's parent.
  status = new SidePanelFrame(this, this, parent);
  plots = new PDEPanelFrame(this, "PDEPanel");
  bottom = new BottomPanel(this);
}

GUIPage::~GUIPage() {
  delete status;
  delete plots;
  delete bottom;
}

void GUIPage::GUIcatch_parserror(const parse_error_report&) {}

void GUIPage::mousePressEvent(QMouseEvent*) {
  hide_about();
}
