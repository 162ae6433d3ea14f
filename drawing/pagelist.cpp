// PageList: the three display lists of a plot page, moved and released together.
#include "baselib/runtime/tasklist.h"
#include "baselib/runtime/threadrec.h"
#include "baselib/runtime/trace.h"
#include "drawing/drawlist.h"

// Owns the three display lists of a page and applies each operation to all of them in turn. Moving
// and releasing belong on the GUI thread, and destroy gets there through the task queue when
// called from elsewhere.
PageList::PageList() : PlotList(new drawlist), GridList(new drawlist), LabelList(new drawlist) {}

PageList::~PageList() {
  delete PlotList;
  delete GridList;
  delete LabelList;
}

void PageList::swap() {
  TRACE("PageList::swap");
  for (drawlist* l : {PlotList, GridList, LabelList})
    if (l) l->swap();
}

void PageList::merge() {
  TRACE("PageList::merge");
  for (drawlist* l : {PlotList, GridList, LabelList})
    if (l) l->merge();
}

void PageList::erase_display() {
  for (drawlist* l : {PlotList, GridList, LabelList})
    if (l) l->erase_display();
}

void PageList::release() {
  TRACE("PageList::release");
  // Pointers to the members, so that they can be nulled: the destructor then deletes nothing
  // twice, and swap and merge skip them.
  for (drawlist** l : {&PlotList, &GridList, &LabelList}) {
    delete *l;
    *l = nullptr;
  }
}

void PageList::destroy() {
  TRACE("PageList::destroy");
  // Queueing from the GUI thread would make it wait for a task that it has to run itself.
  if (is_current_thread(gui_thread_slot)) {
    release();
    return;
  }
  Semaphore done(1);
  task_list().push(44, this, 0, nullptr, 0, nullptr, &done);
  // Both this page and the local semaphore must live until the task has finished.
  done.wait();
}

void PageList::outline(FILE* file, const char* name) const {
  std::fprintf(file, "%s PageList Outline\n", name ? name : "");
  const char* names[3] = {"PlotList", "GridList", "LabelList"};
  for (int k = 0; k < 3; ++k)
    if (drawlist* l = list(k)) l->outline(file, names[k]);
}
