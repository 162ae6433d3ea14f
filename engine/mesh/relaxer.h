// The node relaxer: moves each free interior node to the minimum of a barrier potential
// over the sides (triangles) or faces (tetrahedra) opposite it in its cells.
#pragma once
#include <cstdint>
#include <vector>

#include "baselib/containers/dpointvector.h"
#include "baselib/containers/dvector.h"
#include "baselib/containers/lvector.h"
#include "baselib/numerics/dmatrix.h"

class compmesh;
class coremesh;
class pderec;
class relax_stars;
class ServiceThreadVector;

// The potential of one opposite side or face at scaled distance u is e^(-t u) + c u^2,
// smallest at u = 1: each term keeps the node one scale away from that side.
class relaxer {
 public:
  static constexpr int kStartPool = 100;
  // Newton steps of one node: the potential is convex around a valid ring and converges
  // in a few; a node whose iteration runs on keeps its last finite position.
  static constexpr int kNewtonSteps = 50;
  static constexpr int kSweeps = 20;

  explicit relaxer(double ratio);
  ~relaxer();
  relaxer(const relaxer&) = delete;
  relaxer& operator=(const relaxer&) = delete;

  // Halvings of a 3-D move that would fold a cell before the node stays where it was.
  static constexpr int kFoldBacks = 4;

  // One node of a triangle or tetrahedron mesh; false when a Newton step failed or every
  // part of a 3-D move would fold a cell (the node is then back where it started).
  bool meshmin2(int node, const dvector& S);
  bool meshmin3(int node, const dvector& S);

  // Sweeps of the free nodes (region 0: all) until the rms move in node sizes is at most
  // the tolerance; returns the sweeps run.
  static int relax2(coremesh* mesh, double tolerance, int region, const dvector& S);
  // The tetrahedron sweeps, polling the problem's run between sweeps. Given `kept`, the
  // stars come from it, brought up to date, instead of from a table of this call alone.
  static int relax3(coremesh* mesh, double tolerance, int region, const dvector& S, pderec* problem,
                    relax_stars* kept = nullptr);
  // The same with the computational mesh's own sizes and problem.
  static int relax3(compmesh* mesh, double tolerance, int region, relax_stars* kept = nullptr);

  // ---- fields, in the record's order ----
  coremesh* mesh = nullptr;
  double ratio = 0;
  double rate = 0;
  double quad = 0;
  dvector scales;
  dmatrix* pool = nullptr;
  int32_t pool_capacity = 0;
  lvector first;
  lvector second;
  lvector third;
  lvector ring;
  dpointvector normals;
  dvector nxx;
  dvector nxy;
  dvector nyy;
  dvector offsets;
  // Whether the 3-D face terms run in the processor's 256-bit lanes (set where it has
  // them); either way gives the same bits.
  bool wide_lanes = false;
  // Whether a face whose ring lies plainly off its plane skips its ring sum (the ring
  // cannot limit it); either way gives the same bits.
  bool ring_bounds = true;

 private:
  // Moves node a over its star: m faces, their corners (three ring positions each) and a
  // ring of n nodes.
  bool min3(int a, const dvector& S, const int32_t* ring_nodes, int n, const int32_t* corners, int m);

  // Grows the work space to a star of n ring nodes and m faces.
  void fit_star(int n, int m);
  void make_pool(int capacity);
  void drop_pool();
  // The ring's positions and sizes gathered once per node, and the star of a lone node.
  dpoint3vector ring_pos;
  dvector ring_size;
  // The faces of the node's star, one array per quantity, kept from node to node.
  std::vector<double> face_work;
  std::vector<int32_t> star_ring;
  std::vector<int32_t> star_corners;
  // Sweeps until the rms move in node sizes is at most the tolerance, at most kSweeps:
  // sweep(s, count) runs sweep s and returns the sum of the squared moves of its count
  // nodes; poll runs after each sweep.
  template <class Sweep, class Poll>
  static int sweeps(double tolerance, Sweep sweep, Poll poll);
  // One sweep of the moving nodes in node order with one node minimiser.
  template <class Min>
  static double node_sweep(coremesh* mesh, int region, const dvector& S, Min min, int& count);
  // The tetrahedron sweeps where a pool can share them: each on the calling thread or
  // shared among the workers, as the stars' pace finds cheaper; the same bits either way.
  // min moves one node on the calling thread.
  template <class Min, class Poll>
  static int shared_relax3(coremesh* mesh, double tolerance, int region, const dvector& S, relax_stars& stars, Min min,
                           ServiceThreadVector& pool, Poll poll);
};
