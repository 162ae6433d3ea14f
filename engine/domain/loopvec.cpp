// Boundary loops: creation, edges in path order, names, copies and log lines.
#include "engine/domain/loopvec.h"

#include "baselib/runtime/trace.h"

// Logs, creates, finds and copies boundary loops. A loop is appended empty with its slot as
// number, and copy_loop fills such a new loop from its source.
void looprec::print(FILE* file) const {
  std::fprintf(file, "Loop%5d has %4d Edges", number, loop_edges.length());
  if (!name.empty()) std::fprintf(file, ", name=%s", name.c_str());
  std::fputc('\n', file);
  int n = loop_edges.length();
  for (int i = 1; i <= n; ++i) {
    std::fprintf(file, "%5d", loop_edges[i]);
    // Breaks after ten edges and after the last: 12 edges make lines of 10 and 2, and 10 edges get
    // one break.
    if (i % 10 == 0 || i == n) std::fputc('\n', file);
  }
}

int loopvec::new_loop() {
  TRACE("loopvec::new_loop");
  int n = append([] { return new looprec; });
  items[n]->number = n;
  return n;
}

int loopvec::find_name(const bstring& name) const {
  for (int i = 1; i <= used; ++i) {
    const bstring& own = items[i]->name;
    // Unnamed loops are skipped, so an empty name finds nothing.
    if (!own.empty() && own.casecompare(name) == 0) return i;
  }
  return 0;
}

int loopvec::copy_loop(const looprec& source) {
  int i = new_loop();
  looprec& l = *items[i];
  l.base_loop = source.base_loop;
  l.attribute = source.attribute;
  l.sheet = source.sheet;
  l.name = source.name;
  l.loop_edges.copy(source.loop_edges);
  return i;
}

void loopvec::release() {
  TRACE("loopvec::release");
  record_table::release();
}
