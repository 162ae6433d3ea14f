// Joints: creation, the merging search, copies, the merge quanta and the log lines.
#include "engine/domain/jointvec.h"

#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/record_print.h"

// Creates joints and finds them again by position. Both forms of add_joint first search for a
// joint within the bounds' quanta and only on a miss extend the bounds and append, while new_joint
// and copy_joint append without searching. The quanta that min_spacing derives from the present
// joints thus decide which later points merge.
bool jointrec::in_box(double px, double py, double pz, double dx, double dy, double dz) const {
  return std::fabs(position.x - px) <= dx && std::fabs(position.y - py) <= dy && std::fabs(position.z - pz) <= dz;
}

void jointrec::print(FILE* file) const {
  // Indexed by jointkind, so the order must follow the enum; jump_point is 7 and has no entry,
  // which is why the kind is range-checked before use.
  static const char* const kKindWords[] = {"", " fillet", " bevel", " fixpoint", " fixpoint3", " spline"};
  std::fprintf(file, "Joint%5d", number);
  print_number(file, " x=%s", position.x);
  print_number(file, " y=%s", position.y);
  print_number(file, " z=%s ", position.z);
  std::fprintf(file, " base=%d", base);
  if (!live) {
    std::fputs("  DEAD\n", file);
    return;
  }
  std::fprintf(file, " BCTAG=%d", BCTAG);
  if (periodic > 0) std::fprintf(file, " periodic=%d", periodic);
  if (pimage > 0) std::fprintf(file, " pimage=%d", pimage);
  if (rimage > 0) std::fprintf(file, " rimage=%d", rimage);
  if (kind >= fillet && kind <= spline_joint) std::fputs(kKindWords[kind], file);
  std::fputc('\n', file);
  print_counted(file, "%5d Edges: ", edges);
  print_counted(file, "%5d Faces: ", faces);
  print_counted(file, "%5d Regions: ", regions);
}

int jointvec::new_joint(const dpoint3& p) {
  TRACE("jointvec::new_joint");
  int n = append([] { return new jointrec; });
  jointrec& j = *items[n];
  j.position = p;
  // A joint starts as its own base; copy_joint later replaces this with the source's base.
  j.number = j.base = n;
  j.live = 1;
  return n;
}

// Takes the lowest-numbered match, not the nearest: with tolerance 0.1 and joints at x = 0 and
// 0.15, the point 0.08 returns the first. Slots start at 1, so 0 can mean none.
int jointvec::merge_search(const dpoint3& p, const dpoint3& tol, bool with_z) const {
  for (int i = 1; i <= used; ++i) {
    const jointrec& j = *items[i];
    if (std::fabs(j.position.x - p.x) <= tol.x && std::fabs(j.position.y - p.y) <= tol.y &&
        (!with_z || std::fabs(j.position.z - p.z) <= tol.z))
      return i;
  }
  return 0;
}

int jointvec::add_joint(double x, double y, boundsrec& bounds) {
  // A joint table outside a domain merges as a fresh domain does.
  int induction = owner ? owner->feature_induction : 2;
  if (induction > 0) {
    // The height is left out here, so a joint at any z can match.
    int found = merge_search(dpoint3{x, y, 0}, bounds.quanta, false);
    if (found) return found;
  }
  bounds.check_bounds(x, y);
  return new_joint(x, y, 0);
}

int jointvec::add_joint(const dpoint3& p, boundsrec& bounds) {
  int induction = owner ? owner->feature_induction : 2;
  if (induction > 0) {
    int found = merge_search(p, bounds.quanta, true);
    if (found) return found;
  }
  // A merged point has already returned, so it leaves the bounds as they were.
  bounds.check_bounds(p);
  return new_joint(p);
}

int jointvec::copy_joint(const jointrec& source) {
  int n = new_joint(source.position);
  jointrec& j = *items[n];
  j.BCTAG = source.BCTAG;
  j.base = source.base;
  j.periodic = source.periodic;
  j.pimage = source.pimage;
  j.source = source.source;
  j.kind = source.kind;
  // Unlike a copied face, a copy of a dead joint is dead too.
  j.live = source.live;
  return n;
}

int jointvec::find_joint(double x, double y, double dx, double dy) const {
  return merge_search(dpoint3{x, y, 0}, dpoint3{dx, dy, 0}, false);
}

int jointvec::find_joint(const dpoint3& p, double dx, double dy, double dz) const {
  return merge_search(p, dpoint3{dx, dy, dz}, true);
}

void jointvec::min_spacing(boundsrec& bounds) const {
  // With fewer than two joints there is no distance to measure; the quanta keep their values.
  if (used <= 1) {
    bounds.gridlock = 0;
    return;
  }
  double best = 1e300;
  for (int i = 1; i <= used; ++i)
    for (int j = i + 1; j <= used; ++j) {
      double d2 = distance2(items[i]->position, items[j]->position);
      // Coincident joints are skipped, since a zero distance would send log10 to minus infinity.
      // Squares are compared and the root is taken once, at the end.
      if (d2 > 0 && d2 < best) best = d2;
    }
  // Truncation goes toward zero: a smallest distance of 0.5 gives log10(5e-6) = -5.3, so -5 and a
  // gridlock of 1e-5.
  double n = std::trunc(std::log10(std::sqrt(best) * 1e-5));
  bounds.gridlock = std::pow(10.0, n);
  // This must come before the quanta, because an axis without its own request takes the gridlock,
  // requested or derived.
  if (bounds.req_gridlock > 0) bounds.gridlock = bounds.req_gridlock;
  bounds.quanta.x = bounds.req_quanta.x > 0 ? bounds.req_quanta.x : bounds.gridlock;
  bounds.quanta.y = bounds.req_quanta.y > 0 ? bounds.req_quanta.y : bounds.gridlock;
  bounds.quanta.z = bounds.req_quanta.z > 0 ? bounds.req_quanta.z : bounds.gridlock;
}

void jointvec::release() {
  TRACE("jointvec::release");
  // The qualified name is needed: a plain release() would call this method again without end.
  record_table::release();
}
