// Sphere records of a tetrahedron (circumsphere and insphere), their vector, and the circle quality of a triangle.
#pragma once
#include "baselib/numerics/dmatrix.h"
#include "baselib/numerics/dpoint.h"
#include "baselib/numerics/recordvector.h"

struct sphere {
  dmatrix work;           // 3 x 3 work matrix of the solves
  dpoint3 incentre;       // of insphere
  dpoint3 circumcentre;   // of circumsphere
  double value1 = 0;      // two further values kept for the record's users
  double value2 = 0;
  double radius = 0;
  double radius2 = 0;     // the squared radius

  sphere() { work.Create(3, 3, 0); }
  // A fresh record (zero matrix and points) carrying the other's four values.
  sphere(const sphere& other);
  // Takes the other's work matrix along (used when a vector of records grows).
  sphere& operator=(sphere&& other);
  sphere& operator=(const sphere&) = delete;

  // The sphere through four points; returns the radius. Coincident points make
  // the dense solve raise "Singular Matrix".
  double circumsphere(const dpoint3& p0, const dpoint3& p1, const dpoint3& p2, const dpoint3& p3);
  // The sphere touching the four face planes; 0 when a face is degenerate.
  double insphere(const dpoint3& p0, const dpoint3& p1, const dpoint3& p2, const dpoint3& p3);
};

// Growable 1-based array of sphere records counted on the thread's account.
class dspherevector : public recordvector<sphere> {
 public:
  dspherevector(int n, int reserve);
  ~dspherevector();
  void resize(int n, int reserve = 0);
};

// Work record of circle_quality.
struct circlerec {
  double inradius = 0;
  double circumradius = 0;
  dpoint3 centroid;
  dpoint3 centre;
  sphere s;  // its matrix serves the Newton steps
};

// Circumradius over inradius of the triangle p0 p1 q; the centre of the circle
// is found by Newton steps in the plane n . c = x.
double circle_quality(circlerec& c, const dpoint3& p0, const dpoint3& p1, const dpoint3& q, const dpoint3& n,
                      double x);
