// Regions: creation, copies and log lines.
#include "engine/domain/regionvec.h"

#include "baselib/runtime/trace.h"

// Creates, copies and prints region records held in a table that numbers them by slot. Copying
// goes through creation, so a copy has its own number before its remaining fields and lists are
// filled in.
const char* region_kind_name(int kind) {
  // Indexed by the enum value, so the names must stay in the order of regionkind.
  static const char* const kNames[] = {"includereg", "excludereg", "featurereg", "voidreg", "pinchedreg"};
  return kind >= includereg && kind <= pinchedreg ? kNames[kind] : "?";
}

void regionrec::print(FILE* file) const {
  std::fprintf(file, "Region %4d Tag=%d, Layer=%d, Base Region=%d %s", number, tag, layer, base,
               region_kind_name(kind));
  if (!name.empty()) std::fprintf(file, ", name=%s", name.c_str());
  std::fputc('\n', file);
  loops.print_labelled(file, "Loops:", 7, 10);
  faces.print_labelled(file, "Faces:", 7, 10);
  spaces.print_labelled(file, "Spaces:", 7, 10);
  std::fputc('\n', file);
}

int regionvec::new_region(int kind, int base, int layer) {
  TRACE("regionvec::new_region");
  int n = append([] { return new regionrec; });
  regionrec& r = *items[n];
  r.number = n;
  r.base = base > 0 ? base : n;
  r.layer = layer;
  r.kind = kind;
  return n;
}

// The base is carried over as it is: copying region 3, its own base, into slot 7 gives base 3, not
// 7. Name, attribute, match and both flags are not copied.
int regionvec::copy_region(const regionrec& source) {
  int n = new_region(source.kind, source.base, source.layer);
  regionrec& r = *items[n];
  r.tag = source.tag;
  r.box = source.box;
  r.loops.copy(source.loops);
  r.faces.copy(source.faces);
  r.spaces.copy(source.spaces);
  r.variable_flags.copy(source.variable_flags);
  return n;
}

void regionvec::release() {
  TRACE("regionvec::release");
  record_table::release();
}
