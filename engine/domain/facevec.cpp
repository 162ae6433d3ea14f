// Faces: creation, copies, release and log lines.
#include "engine/domain/facevec.h"

#include "baselib/runtime/trace.h"
#include "engine/domain/record_print.h"
#include "engine/record/tree.h"

namespace {
// Makes, copies, logs and frees face records. A new face takes its table slot as its number, and
// copying builds on that same step. A record frees its own trees, but its surface mesh goes
// through the single deleter held here for all faces, which must therefore be installed before a
// face holding a mesh is destroyed.
facerec::mesh_deleter installed_deleter = nullptr;
}

void facerec::set_mesh_deleter(mesh_deleter deleter) { installed_deleter = deleter; }

facerec::~facerec() {
  trees::destruct(surface);
  trees::destruct(gradient);
  if (surface_mesh && installed_deleter) installed_deleter(surface_mesh);
  surface_mesh = nullptr;
}

namespace {

// An empty list prints nothing at all; the opening text carries the bracket that is closed here.
void put_list(FILE* file, const char* opening, const lvector& list) {
  if (list.length() == 0) return;
  print_opened(file, opening, list);
  std::fputs(") ", file);
}

}  // namespace

void facerec::print(FILE* file) const {
  TRACE("facerec::print");
  std::fprintf(file, "Face %5d  ", number);
  // A dead face ends its line here, showing the face number in merge when that is positive.
  if (!live) {
    if (merge > 0) std::fprintf(file, "MERGE %d\n", merge);
    else std::fputs("DEAD\n", file);
    return;
  }
  std::fprintf(file, "BCTAG=%d ", BCTAG);
  // The kind decides how source_item and level read: a surface face with 3 and 2 prints "(Bface
  // 3) (surface  2)".
  if (kind == surface_face) std::fprintf(file, "(Bface %2d) (surface %2d)", source_item, level);
  else if (kind == sidewall_face) std::fprintf(file, "(Bedge %2d) (layer %4d)", source_item, level);
  else std::fprintf(file, "(?%d?)", kind);
  std::fprintf(file, " (regions=%d,%d) ", regions[0], regions[1]);
  put_list(file, " (loops=%d", loops);
  put_list(file, " (bloops=%d", bloops);
  if (spaces.length() > 0) {
    // The first number stands outside the loop so that commas fall only between entries: 4 and 7
    // print as "(spaces=4,7)".
    std::fprintf(file, " (spaces=%d", spaces[1]);
    for (int i = 2; i <= spaces.length(); ++i) std::fprintf(file, ",%d", spaces[i]);
    std::fputs(") ", file);
  }
  if (!name.empty()) std::fprintf(file, " (name=%s)", name.c_str());
  if (periodic > 0) std::fprintf(file, " periodic=%d", periodic);
  if (pimage > 0) std::fprintf(file, " pimage=%d", pimage);
  if (rimage > 0) std::fprintf(file, " rimage=%d", rimage);
  if (jump) std::fputs(" jump", file);
  std::fputc('\n', file);
}

int facevec::new_face(int kind) {
  TRACE("facevec::new_face");
  int n = append([] { return new facerec; });
  facerec& f = *items[n];
  f.live = 1;
  f.number = n;
  f.kind = kind;
  return n;
}

// The copy is live even if the source is dead. Its lists, trees and mesh stay empty; sharing the
// tree pointers would make both destructors free the same trees.
int facevec::copy_face(const facerec& source) {
  int n = new_face(source.kind);
  facerec& f = *items[n];
  f.BCTAG = source.BCTAG;
  f.regions[0] = source.regions[0];
  f.regions[1] = source.regions[1];
  f.flag1 = source.flag1;
  f.flag2 = source.flag2;
  f.curved = source.curved;
  f.jump = source.jump;
  f.box = source.box;
  f.name = source.name;
  f.periodic = source.periodic;
  f.pimage = source.pimage;
  f.source_item = source.source_item;
  f.level = source.level;
  return n;
}

// The destructor calls this too, so after an explicit call the release runs again on the emptied
// table.
void facevec::destruct() {
  TRACE("facevec::destruct");
  release();
}
