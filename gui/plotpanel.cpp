// The plot panel: creating, laying out, enlarging and grouping panes, and its task entries.
#include "gui/plotpanel.h"

#include <cstdlib>
#include <cstring>

#include <QMetaObject>
#include <QResizeEvent>

#include "baselib/containers/nvector.h"
#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/exception.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/rtutil.h"
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawlist.h"
#include "drawing/qt/script_text.h"
#include "engine/record/plotrec.h"
#include "gui/about.h"
#include "gui/guipage.h"
#include "gui/plotpane.h"
#include "gui/plotwindow.h"
#include "gui/rotatewindow.h"

namespace {
// A stored pane read for another thread: a failure goes back to the reader, not into the task loop.
struct readplot_request {
  // Borrowed from the thread that asked, which stays blocked until the task has run, so a plain
  // pointer is enough.
  bfilio* stream;
  rt_exception error;
  bool failed = false;
};

bool on_gui() { return is_current_thread(gui_thread_slot) != 0; }

// Pushes a task and, when asked, waits until the task loop has run it.
void push_task(int code, void* p, int a, void* q, int b, bool wait) {
  if (!wait) {
    task_list().push(code, p, a, q, b);
    return;
  }
  // The task holds the address of this local semaphore, so the function must not return before the
  // wait ends. Calling this with wait set from the GUI thread would block the loop it waits for;
  // the post functions check on_gui first.
  Semaphore done(1);
  task_list().push(code, p, a, q, b, nullptr, &done);
  done.wait();
}
}  // namespace

PDEPanelFrame::PDEPanelFrame(GUIPage* owner, const char* name) : QFrame(owner), page(owner) {
  setObjectName(name);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  show();
}

PDEPanelFrame::~PDEPanelFrame() {
  // Slots run from 0 to count inclusive, and a null slot is harmless to delete. The Mesh pane is a
  // child of the page's mesh frame, not of this panel, so Qt's own child cleanup would not reach
  // it here.
  for (int i = 0; i <= count && panes; ++i) delete panes[i];
  delete[] panes;
  delete blowup;
}

// Found by object name among the page's direct children, so the name given by the page must stay
// "MeshFrame". Null when the page has no mesh pane.
QWidget* PDEPanelFrame::meshframe() const {
  if (!page || !page->meshpane) return nullptr;
  return page->findChild<QWidget*>("MeshFrame", Qt::FindDirectChildrenOnly);
}

// Null before the first creation, outside 0..count, and for slot 0 on a page without a mesh frame;
// callers test for it. The enlarged pane is not reachable here, as 9999 is no slot.
PlotPane* PDEPanelFrame::pane(int k) const {
  if (!panes || k < 0 || k > count) return nullptr;
  return panes[k];
}

// A negative count means that no panes exist yet. The first call builds the array, the Mesh pane
// and the enlarged pane; later calls only grow or shrink the plot panes, so surviving panes keep
// their addresses.
void PDEPanelFrame::GUIcreateplotpanel(int n, bool own_lists) {
  TRACE("PDEPanel::GUIcreateplotpanel");
  hide_about();
  if (n < 0) n = 0;
  int k = count;
  if (k < 0) {
    // The trailing parentheses null every slot, which pane and the destructor rely on when there
    // is no mesh frame to fill slot 0.
    panes = new PlotPane*[n + 1]();
    if (QWidget* frame = meshframe()) {
      auto* mesh = new PlotPane("Mesh", this, frame, 0, own_lists);
      mesh->window->grid_rect = dbox{{0, 0, 1, 1}};
      mesh->setGeometry(0, 0, page->side_width, page->side_width);
      mesh->palette_kind = mesh->window->palette_kind = palette_kind;
      mesh->show();
      panes[0] = mesh;
    }
    blowup = new PlotPane("Blowup", this, this, 9999, false);
    blowup->palette_kind = blowup->window->palette_kind = palette_kind;
  } else if (k < n) {
    auto** grown = new PlotPane*[n + 1]();
    for (int i = 0; i <= k; ++i) grown[i] = panes[i];
    delete[] panes;
    panes = grown;
  } else {
    // An enlarged pane is put back before it is deleted, while count still has its old value.
    for (int i = n + 1; i <= k; ++i) {
      if (exploded == i) implode(i);
      delete panes[i];
      // Nulled at once, because a later implode in this loop runs showlayout over the old count
      // and must skip the deleted panes.
      panes[i] = nullptr;
    }
  }
  count = n;
  for (int i = (k < 0 ? 1 : k + 1); i <= n; ++i) {
    QString title = i < n ? QString("Plot%1").arg(i) : QString("Debug");
    auto* p = new PlotPane(title, this, this, i, own_lists);
    p->palette_kind = p->window->palette_kind = palette_kind;
    panes[i] = p;
  }
  // Panes that were kept get all three list bits back, even if hideview or a group had switched
  // them off. On the first creation this touches only slot 0.
  for (int i = 0; i <= (k < 0 ? 0 : std::min(k, n)); ++i)
    if (panes[i]) panes[i]->window->list_mask = panes[i]->window->default_mask = 7;
  show();
}

void PDEPanelFrame::GUIlayout() {
  TRACE("PDEPanel::GUIlayout");
  QRect r = contentsRect();
  int W = r.width(), H = r.height();
  if (QWidget* frame = meshframe(); frame && panes && panes[0]) {
    panes[0]->setGeometry(frame->contentsRect());
    panes[0]->show();
  }
  if (blowup) blowup->hide();
  if (count <= 0 || !panes) return;
  int visible = 0;
  for (int i = 1; i <= count; ++i) {
    if (!panes[i]) continue;
    panes[i]->hide();
    if (panes[i]->window->list_mask) ++visible;
  }
  if (visible == 0 || !panes[1]) return;
  // Border and title space is measured on pane 1 and taken as the same for all panes.
  int dw = panes[1]->width() - panes[1]->contentsRect().width();
  int dh = panes[1]->height() - panes[1]->contentsRect().height();
  int best = 0, columns = 0, unit = 0;
  // Tries each column count and keeps the largest 4:3 unit. With 800 by 600, no borders and four
  // panes, two columns give two rows and min(800/8, 600/6) = 100, so panes of 400 by 300; one
  // column gives 50, three give 66 and four give 50.
  for (int c = 1; c <= visible; ++c) {
    int rows = (visible - 1) / c + 1;
    int uw = W / (4 * c) - dw / 4, uh = H / (3 * rows) - dh / 3;
    int u = std::min(uw, uh);
    // The product with the absolute value keeps the sign: a negative unit, where borders exceed
    // the space, scores below zero and is never chosen.
    int score = 12 * visible * u * std::abs(u);
    if (score > best) {
      best = score;
      columns = c;
      unit = u;
    }
  }
  // No column count gives a pane room: the panes stay where they were.
  if (columns > 0) {
    int pw = dw + 4 * unit, ph = dh + 3 * unit;
    int m = 0;
    for (int i = 1; i <= count; ++i) {
      if (!panes[i] || !panes[i]->window->list_mask) continue;
      // m counts only panes with a mask, so hidden ones leave no gap in the grid, which fills row
      // by row.
      panes[i]->setGeometry((m % columns) * pw, (m / columns) * ph, pw, ph);
      ++m;
    }
  }
  showlayout();
}

// Shows or hides plot panes by their masks without moving them, and ends any enlargement. The Mesh
// pane is left alone.
void PDEPanelFrame::showlayout() {
  if (count < 0) return;
  if (blowup) blowup->hide();
  for (int i = 1; i <= count; ++i) {
    PlotPane* p = pane(i);
    if (!p) continue;
    if (p->window->list_mask) {
      p->show();
      p->window->show();
    } else {
      p->hide();
    }
  }
  exploded = -1;
}

namespace {
// The Mesh pane is not fitted to 4:3 and its picture is drawn for its own shape: the
// enlarged pane (4:3) shows it centred in that shape instead of stretched.
void keep_aspect(const PlotWindow& mesh, dbox& rect) {
  const double w = mesh.ext_right - mesh.ext_left, h = mesh.ext_bottom - mesh.ext_top;
  // A window without a size yet has no shape to keep; the rectangle stays as copied.
  if (w <= 0 || h <= 0) return;
  const double shown = 4.0 / 3.0, own = w / h;
  // A square mesh has own = 1, so part is 0.75 and the picture spans 0.125 to 0.875 across at full
  // height. A 2:1 mesh goes the other way and spans about 0.167 to 0.833 down.
  if (own < shown) {
    const double part = own / shown;
    rect = dbox{{(1 - part) / 2, 0, (1 + part) / 2, 1}};
  } else {
    const double part = shown / own;
    rect = dbox{{0, (1 - part) / 2, 1, (1 + part) / 2}};
  }
}
}  // namespace

// Enlarges by copying the pane's settings into the one blowup pane; the source pane is only
// hidden. Changes made later to the source do not follow by themselves, which is why for_pane
// updates both.
void PDEPanelFrame::explode(int k) {
  TRACE("PDEPanel::explode");
  hide_about();
  if (exploded >= 0) return;
  PlotPane* source = pane(k);
  if (!source || !blowup) return;
  for (int i = 1; i <= count; ++i)
    if (PlotPane* p = pane(i); p && p->window->list_mask) p->hide();
  PlotWindow* from = source->window;
  PlotWindow* to = blowup->window;
  to->default_mask = from->default_mask;
  to->list_mask = from->list_mask.load();
  // The enlarged pane is created without lists of its own and takes over the source's binding.
  to->page_binding = from->page_binding;
  to->line_width = from->line_width;
  to->grid_rect = from->grid_rect;
  if (k == 0) keep_aspect(*from, to->grid_rect);
  to->palette_kind = from->palette_kind;
  blowup->setTitle(source->title());
  // From here on the blowup answers to the source's number, so a double click on it posts an
  // implode that matches exploded.
  blowup->set_number(k);
  blowup->plot_number = source->plot_number;
  blowup->plot = source->plot;
  blowup->mode_number = source->mode_number;
  blowup->frame_number = source->frame_number;
  blowup->rotatable = source->rotatable;
  blowup->palette_kind = source->palette_kind;
  QRect r = contentsRect();
  int W = r.width(), H = r.height();
  // The largest 4:3 size that fits: 1000 by 600 is too wide, so the pane becomes 800 by 600.
  if (4 * H >= 3 * W)
    blowup->resize(W, 3 * W / 4);
  else
    blowup->resize(4 * H / 3, H);
  blowup->show();
  to->show();
  exploded = k;
}

void PDEPanelFrame::implode(int k) {
  TRACE("PDEPanel::implode");
  hide_about();
  // A request for a pane that is not the enlarged one, such as a second implode still queued, does
  // nothing.
  if (k != exploded) return;
  exploded = -1;
  showlayout();
  if (blowup) blowup->hide();
}

// The group's entries are read from index 1 to len. Masks decide what is shown and GUIlayout goes
// by pane number, so a group of 3 and 1 still places pane 1 first.
void PDEPanelFrame::displayplotgroup(const nvector& group) {
  TRACE("PDEPanel::displayplotgroup");
  auto in_group = [&group](int i) {
    for (int j = 1; j <= group.len; ++j)
      if (group.buf[j] == i) return true;
    return false;
  };
  for (int i = 1; i <= count; ++i) {
    PlotPane* p = pane(i);
    if (!p) continue;
    if (p->window->list_mask && !in_group(i)) p->hide();
    // All masks are cleared first, so that only the group's panes get theirs back below.
    p->window->list_mask = 0;
  }
  for (int j = 1; j <= std::min(count, group.len); ++j)
    if (PlotPane* p = group.buf[j] >= 1 ? pane(group.buf[j]) : nullptr) p->window->list_mask = p->window->default_mask;
  GUIlayout();
}

// default_mask is untouched by hideview and clearplotpanel, so this undoes both for the plot
// panes.
void PDEPanelFrame::displayall() {
  for (int i = 1; i <= count; ++i)
    if (PlotPane* p = pane(i)) p->window->list_mask = p->window->default_mask;
  GUIlayout();
}

void PDEPanelFrame::clearplotpanel(bool relayout) {
  for (int i = 0; i <= count; ++i)
    if (PlotPane* p = pane(i)) p->window->list_mask = 0;
  if (relayout) showlayout();
}

void PDEPanelFrame::redraw(int k) {
  // The test for k >= 0 matters when nothing is enlarged: exploded is then -1 and a k of -1 would
  // match.
  if (k == 9999 || (k == exploded && k >= 0)) {
    if (blowup) blowup->window->repaint();
    // The Mesh pane sits in its own frame and is not hidden by explode, so it is repainted along
    // with its enlarged copy.
    if ((exploded == 0 || k == 0) && pane(0)) pane(0)->window->repaint();
    return;
  }
  if (PlotPane* p = pane(k)) p->window->repaint();
}

void PDEPanelFrame::setcaption(int k, const char* text) {
  if (k < 1 || k > count) return;
  if (PlotPane* p = pane(k)) p->setTitle(script_text(text));
}

void PDEPanelFrame::GUIreadplot(bfilio& stream, int k, bool repaint) {
  TRACE("PDEPanel::GUIreadplot");
  PlotPane* p = pane(k);
  if (!p || !p->window->page()) return;
  PageList* page_lists = p->window->page();
  // Each pane owns a block of four numbers in the stream and reads three of them: pane 3 uses 12,
  // 13 and 14.
  drawlist::read(page_lists->PlotList, stream, 4 * k);
  drawlist::read(page_lists->GridList, stream, 4 * k + 1);
  drawlist::read(page_lists->LabelList, stream, 4 * k + 2);
  // Swapped only after all three reads, so an exception midway leaves the lists unswapped.
  page_lists->swap();
  if (repaint) p->window->update();
}

// Changes the mask only; a pane whose mask reaches zero stays on screen until the next showlayout
// or GUIlayout.
void PDEPanelFrame::hideview(int k, int kind) {
  if (k == 0) return;
  PlotPane* p = pane(k);
  if (!p) return;
  if (kind == 1)
    p->window->list_mask &= ~2;
  else if (kind == 2)
    p->window->list_mask &= ~4;
  else
    p->window->list_mask = 0;
}

void PDEPanelFrame::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Resize events can arrive before any pane exists. GUIlayout also hides the enlarged pane, so
  // resizing leads back to the tiled view.
  if (count >= 0) GUIlayout();
}

void PDEPanelFrame::mousePressEvent(QMouseEvent*) { hide_about(); }

// The post functions may be called from any thread: on the GUI thread they run at once, elsewhere
// they queue a code that run_panel_task maps back to the same method. The two sets of codes must
// agree.
void PDEPanelFrame::post_explode(int k) {
  if (on_gui()) return explode(k);
  push_task(12, this, k, nullptr, 0, false);
}

void PDEPanelFrame::post_implode(int k) {
  if (on_gui()) return implode(k);
  push_task(13, this, k, nullptr, 0, false);
}

void PDEPanelFrame::post_createplotpanel(int n, bool own_lists) {
  if (on_gui()) return GUIcreateplotpanel(n, own_lists);
  // Waits, so that the panes exist when the caller goes on.
  push_task(14, this, n, nullptr, own_lists ? 1 : 0, true);
}

void PDEPanelFrame::post_displayplotgroup(const nvector& group) {
  if (on_gui()) return displayplotgroup(group);
  // The group is passed by address and not copied; waiting keeps it alive, and the task only reads
  // it.
  push_task(17, this, 0, const_cast<nvector*>(&group), 0, true);
}

void PDEPanelFrame::post_displayall() {
  if (on_gui()) return displayall();
  push_task(18, this, 0, nullptr, 0, true);
}

void PDEPanelFrame::post_redraw(int k) {
  if (on_gui()) return redraw(k);
  push_task(20, this, k, nullptr, 0, true);
}

void PDEPanelFrame::post_showlayout() {
  if (on_gui()) return showlayout();
  push_task(21, this, 0, nullptr, 0, true);
}

void PDEPanelFrame::post_clearplotpanel(bool relayout) {
  if (on_gui()) return clearplotpanel(relayout);
  // Does not wait: the masks may still be set when this returns on another thread.
  push_task(22, this, relayout ? 1 : 0, nullptr, 0, false);
}

void PDEPanelFrame::post_readplot(bfilio& stream, int k, bool repaint) {
  if (on_gui()) return GUIreadplot(stream, k, repaint);
  readplot_request request{&stream, rt_exception(), false};
  push_task(23, this, k, &request, repaint ? 1 : 0, true);
  // Raised again here, in the thread that asked for the read.
  if (request.failed) throw request.error;
}

void PDEPanelFrame::post_setcaption(int k, const char* text) {
  if (on_gui()) return setcaption(k, text);
  // The caller's buffer may change before the task runs: the task frees this copy.
  push_task(36, this, k, charcopy(text ? text : ""), 0, false);
}

void PDEPanelFrame::forget_problem(pderec* p) {
  if (!on_gui()) {
    // A blocking queued call to the receiver's own thread would deadlock, hence the thread test
    // above. Once it returns, the caller can rely on the panes having let go of the record.
    QMetaObject::invokeMethod(this, [this, p] { forget_problem(p); }, Qt::BlockingQueuedConnection);
    return;
  }
  // The panel may already be bound to another record, whose panes must stay as they are.
  if (p != problem) return;
  // A box turning one of its plots has nothing left to turn.
  if (auto* run_page = dynamic_cast<PDEPage*>(page); run_page && run_page->rotation && run_page->rotation->is_open())
    run_page->rotation->close_box();
  // Cleared only after the box is closed, since the plot lock the box may hold is part of this
  // record.
  problem = nullptr;
  auto drop = [](PlotPane* pane) {
    if (!pane) return;
    pane->plot = nullptr;
    // The view points into the plot or into the record itself, so it must go along with them.
    pane->view = nullptr;
    pane->rotatable = 0;
  };
  for (int i = 0; i <= count; ++i) drop(pane(i));
  drop(blowup);
}

// Gives the pane's own window even while that pane is enlarged.
PlotWindow* PDEPanelFrame::window_of(int k) const {
  PlotPane* p = pane(k);
  return p ? p->window : nullptr;
}

boundwindow* PDEPanelFrame::plotwindow(int k) { return window_of(k); }

template <class F>
void PDEPanelFrame::for_pane(int k, int low, F&& f) {
  // low is 1 for values that only plot panes take and 0 where the Mesh pane counts too.
  if (k < low || k > count) return;
  if (PlotPane* p = pane(k)) f(p);
  if (k == exploded && blowup) f(blowup);
}

void PDEPanelFrame::setplot(int k, plotrec* record) {
  // A pane's pictures are named by its plot's own number in its list, not by the pane,
  // and by the mode it shows of an eigenvalue run, as the viewer names them.
  for_pane(k, 1, [record](PlotPane* p) {
    p->plot = record;
    const plotrec* first = record && record->parent ? record->parent : record;
    // A plot with a parent takes the parent's number. Without a positive position, or with a null
    // record, the old number stays.
    if (first && first->section_pos > 0) p->plot_number = first->section_pos;
    if (record) p->mode_number = record->mode;
  });
}

void PDEPanelFrame::setframe(int k, int frame) {
  for_pane(k, 1, [frame](PlotPane* p) { p->frame_number = frame; });
}

void PDEPanelFrame::setrotate(int k, int flag) {
  for_pane(k, 0, [flag](PlotPane* p) { p->rotatable = static_cast<uint8_t>(flag); });
}

void PDEPanelFrame::setplotnumbers(int k, int plot, int mode, int frame) {
  for_pane(k, 1, [=](PlotPane* p) {
    p->plot_number = plot;
    p->mode_number = mode;
    p->frame_number = frame;
  });
}

// Runs on the task loop's side. True means the code belongs here, even if a null pointer left
// nothing to do; false leaves it to another handler.
bool run_panel_task(int code, void* p, int a, void* q, int b) {
  auto* panel = static_cast<PDEPanelFrame*>(p);
  switch (code) {
    case 12: if (panel) panel->explode(a); return true;
    case 13: if (panel) panel->implode(a); return true;
    case 14: if (panel) panel->GUIcreateplotpanel(a, b != 0); return true;
    case 17: if (panel && q) panel->displayplotgroup(*static_cast<nvector*>(q)); return true;
    case 18: if (panel) panel->displayall(); return true;
    case 20: if (panel) panel->redraw(a); return true;
    case 21: if (panel) panel->showlayout(); return true;
    case 22: if (panel) panel->clearplotpanel(a > 0); return true;
    case 23: {
      auto* request = static_cast<readplot_request*>(q);
      if (!panel || !request) return true;
      try {
        panel->GUIreadplot(*request->stream, a, b > 0);
      } catch (const rt_exception& e) {
        // Stored for post_readplot, which is still waiting and owns the request.
        request->error = e;
        request->failed = true;
      }
      return true;
    }
    case 25:
      // Here p is a PlotWindow, not a panel, so the cast at the top must not be used. b packs two
      // values: 515 is 2 * 256 + 3 and gives 2 and 3.
      if (p) static_cast<PlotWindow*>(p)->GUIexportplot(static_cast<const char*>(q), a, b >> 8, b & 255);
      return true;
    case 36:
      if (panel) panel->setcaption(a, static_cast<const char*>(q));
      // Frees the copy made by post_setcaption, even when there is no panel to take the caption.
      std::free(q);
      return true;
    default:
      return false;
  }
}
