// Joints: the vertices of a domain's boundary and the table that merges points into them.
#pragma once
#include <cstdint>
#include <cstdio>

#include "baselib/containers/lvector.h"
#include "baselib/containers/nvector.h"
#include "baselib/numerics/boundsrec.h"
#include "baselib/numerics/dpoint.h"
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/textlocator.h"
#include "engine/record/record_table.h"

class domain;

// Kinds of joints that the layout marks.
enum jointkind : int32_t { plain_joint, fillet, bevel, fixpoint, fixpoint3, spline_joint, jump_point = 7 };

class jointrec : counted<jointrec> {
 public:
  jointrec() = default;

  // True when the point lies within the tolerances on every axis (inclusive).
  bool in_box(double px, double py, double pz, double dx, double dy, double dz) const;
  // The edge (face) number when the joint lists it, else 0.
  int has_edge(int e) const { return edges.find(e) ? e : 0; }
  int has_face(int f) const { return faces.find(f) ? f : 0; }
  void print(FILE* file) const;

  uint8_t live = 0;
  int32_t number = 0;
  int32_t BCTAG = 0;
  int32_t base = 0;
  bstring name;
  int32_t attribute = 0;
  int32_t periodic = 0;
  int32_t pimage = 0;
  int32_t rimage = 0;
  int32_t surface_region = 0;
  int32_t kind = plain_joint;
  lvector edges;
  lvector faces;
  lvector regions;
  nvector surfaces;
  nvector extra_list;
  dpoint3 position;
  double size = 0;
  textlocator source;
};

// Numbers are slots and never change; joints are only marked dead.
class jointvec : public record_table<jointrec, 32> {
 public:
  jointvec() = default;
  ~jointvec() { release(); }

  int new_joint(const dpoint3& p);
  int new_joint(double x, double y, double z = 0) { return new_joint(dpoint3{x, y, z}); }
  // The first joint (dead ones too) within the bounds' quanta of the point, else
  // a new joint there after the bounds take the point in. Without feature
  // induction every call makes a joint.
  int add_joint(double x, double y, boundsrec& bounds);
  int add_joint(const dpoint3& p, boundsrec& bounds);
  int add_joint(double x, double y, double z, boundsrec& bounds) { return add_joint(dpoint3{x, y, z}, bounds); }
  // A new joint at the other's position with its attributes; never merged.
  int copy_joint(const jointrec& source);
  int find_joint(double x, double y, double dx, double dy) const;
  int find_joint(const dpoint3& p, double dx, double dy, double dz) const;
  // Sets the bounds' gridlock and quanta from the smallest distance between joints.
  void min_spacing(boundsrec& bounds) const;
  void release();

  jointrec& operator()(int i) const { return *items[i]; }

  domain* owner = nullptr;

 private:
  int merge_search(const dpoint3& p, const dpoint3& tolerance, bool with_z) const;
};
