// Triangulated surfaces of surface and 3-D boundary plots, drawn as depth-sorted filled triangles.
#pragma once
#include <cstdint>

#include "baselib/containers/bvector.h"
#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lpointvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/numerics/boundsrec.h"
#include "baselib/runtime/bstring.h"

class drawing;
class viewrec;

class surfplot {
 public:
  surfplot();
  ~surfplot();
  surfplot(const surfplot&) = delete;
  surfplot& operator=(const surfplot&) = delete;

  void setnodecount(int n);
  int addnode(int node, const dpoint3& position);
  void setnode(int node, const dpoint3& position);
  // A triangle of three mapped nodes with its colour and outlined edges (bit 1 first-second, 2 third-first, 4 second-third).
  int addface(int i, int j, int k, int color, int edges);
  int addface_points(int i, int j, int k, int color, int edges);
  // Stores the triangle only when no equal one exists; the colour and edges go to its index.
  int addface_unique(int i, int j, int k, int color, int edges);
  int addpoint(const dpoint3& position);
  int findpoint(const dpoint3& position);
  int findpoint(const dpoint3& position, const lvector& candidates, int start);
  void settolerance(double fraction);
  void clearbounds();
  void setbounds(const dbox3& box);
  void setaxisnames(const char* x, const char* y, const char* z);

  void show_3d_surface(drawing& canvas, viewrec& view, bool cull);
  void draw_faces(drawing& canvas, bool cull);

  uint8_t options[3] = {0, 1, 1};
  dpoint3vector points;
  lpoint3vector faces;
  bvector colors;
  bvector edges;
  dvector depths;
  dvector facedepths;
  lvector order;
  dpointvector projected;
  double eyex = 0, eyey = 0, eyez = 0;
  boundsrec bounds;
  bstring xname, yname, zname;
  lvector nodemap;
  double tolx = 0, toly = 0, tolz = 0;

 private:
  bool back_face(int face) const;
  void check_colors();
};
