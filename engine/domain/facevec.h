// Faces of a three-dimensional domain: surface pieces and side walls with their surface functions.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/lvector.h"
#include "baselib/containers/nvector.h"
#include "baselib/numerics/dbox.h"
#include "baselib/runtime/bstring.h"
#include "engine/record/record_table.h"

class compmesh;
class edgerec;
class modifier;
class tree;

enum facekind : int32_t { surface_face = 1, sidewall_face = 2 };

class facerec : counted<facerec> {
 public:
  // The mesh subsystem installs how a surface mesh is deleted (through its
  // virtual destructor, uncounting it); no face holds one before it exists.
  using mesh_deleter = void (*)(compmesh* mesh);
  static void set_mesh_deleter(mesh_deleter deleter);

  facerec() = default;
  // Frees both trees and the surface mesh; the lists and the name free themselves.
  ~facerec();

  void print(FILE* file) const;

  int32_t number = 0;
  int32_t BCTAG = 0;
  // Surface face: the base region of the 2-D region it covers; side wall: the
  // first base number of the 2-D edge that swept it.
  int32_t source_item = 0;
  // Surface face: the extrusion surface; side wall: the layer.
  int32_t level = 0;
  int32_t region2d = 0;
  int32_t merge = 0;
  int32_t regions[2] = {0, 0};
  int32_t periodic = 0;
  int32_t pimage = 0;
  int32_t rimage = 0;
  uint8_t live = 0;
  uint8_t flag1 = 0;
  uint8_t flag2 = 0;
  uint8_t flag3 = 0;
  uint8_t curved = 0;
  uint8_t jump = 0;
  int32_t kind = 0;
  tree* surface = nullptr;
  tree* gradient = nullptr;
  nvector spaces;
  dbox3 box;
  bstring name;
  lvector loops;
  lvector bloops;
  compmesh* surface_mesh = nullptr;
};

class facevec : public record_table<facerec, 32> {
 public:
  facevec() = default;
  ~facevec() { destruct(); }

  facerec& operator()(int i) const { return *items[i]; }

  int new_face(int kind);
  int copy_face(const facerec& source);
  void destruct();
};

namespace mesher3 {
// The side wall's surface function F (zero on the wall) and its gradient, from the
// curve of the 2-D edge that sweeps it; "Illegal Boundary Shape" for other curves.
void face_function(facerec& face, const edgerec& edge, modifier& mod);
}  // namespace mesher3
