// Complex and vector evaluation and the vector reductions by space dimension.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "eval_fixture.h"
#include "support/capture_log.h"
#include "support/raised.h"

using namespace tb;
using testing::HasSubstr;

namespace {

// Sets the class by hand and returns the same node, so that calls can be nested.
tree* classed(tree* t, valueclasses c) {
  t->valueclass = c;
  return t;
}
tree* cval(double re, double im) { return classed(op2(complexval, num(re), num(im)), Complex); }
// The arity depends only on whether z is given: a null y still counts as two components, which the
// one-dimensional test corrects afterwards.
tree* vec(tree* x, tree* y, tree* z = nullptr) {
  tree* t = new tree(x, y, z);
  t->arity = z ? 3 : 2;
  return classed(t, Vector);
}
tree* vec3(double x, double y, double z) { return vec(num(x), num(y), num(z)); }

class VectorEval : public EvalFixture {
 protected:
  void in_2d() { place_triangle(); }
  void in_3d() {
    place(tet4, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, lcoords{{0.25, 0.25, 0.25, 0.25}});
  }
};

}  // namespace

TEST_F(VectorEval, ComplexArithmetic) {
  in_2d();
  struct complex_case {
    const char* name;
    tree* t;
    double re, im;
  };
  // Real operands mix with complex ones: 1/i = -i, and 4 is taken from the real part alone. The
  // product is 3 - i + 6i + 2 = 5 + 5i.
  complex_case cases[] = {
      {"(1+2i)(3-i)", classed(op2(mulop, cval(1, 2), cval(3, -1)), Complex), 5, 5},
      {"1/(0+1i)", classed(op2(divop, num(1), cval(0, 1)), Complex), 0, -1},
      {"CONJ(2+3i)", classed(op1(conjg, cval(2, 3)), Complex), 2, -3},
      {"(1+2i)-4", classed(op2(subop, cval(1, 2), num(4)), Complex), -3, 2},
      {"(1+2i)^2", classed(op1(square, cval(1, 2)), Complex), -3, 4},
      {"CSQRT(-4)", classed(op2(csqrtf2, num(-4), num(0)), Complex), 0, 2},
  };
  for (complex_case& c : cases) {
    SCOPED_TRACE(c.name);
    owned t(c.t);
    dcomplex z;
    EXPECT_EQ(ev->eval_complex(z, t.t), Complex);
    EXPECT_NEAR(z.re, c.re, 1e-15);
    EXPECT_NEAR(z.im, c.im, 1e-15);
  }
  // These reduce a complex number to a scalar and so go through eval. The angle of 2i is pi/2,
  // written as acos(0).
  owned mag(op1(cabsf, cval(3, 4)));
  owned arg(op1(cargf, cval(0, 2)));
  owned im(op1(imagpart, cval(3, 4)));
  EXPECT_EQ(ev->eval(mag.t), 5);
  EXPECT_NEAR(ev->eval(arg.t), std::acos(0.0), 1e-15);
  EXPECT_EQ(ev->eval(im.t), 4);
}

TEST_F(VectorEval, VectorsAndTheirReductionsInTwoDimensions) {
  in_2d();
  dpoint3 v{9, 9, 9};
  owned s(add(num(1), num(2)));
  // A scalar is accepted as a vector along x: the result 0 tells it apart from a true vector,
  // which returns 1 below, and y is overwritten with 0.
  EXPECT_EQ(ev->eval_vector(v, s.t), 0);
  EXPECT_EQ(v.x, 3);
  EXPECT_EQ(v.y, 0);
  // In the plane the cross product is a single number, 1 * 1 - 0 * 0 = 1.
  owned cross(op2(vcross, vec(num(1), num(0)), vec(num(0), num(1))));
  EXPECT_EQ(ev->eval(cross.t), 1);
  owned len(op1(vlength, vec(num(3), num(4))));
  EXPECT_EQ(ev->eval(len.t), 5);
  owned yc(op1(vycomp, vec(num(3), num(4))));
  EXPECT_EQ(ev->eval(yc.t), 4);
  owned scaled(classed(op2(mulop, num(2), vec3(1, 2, 3)), Vector));
  EXPECT_EQ(ev->eval_vector(v, scaled.t), 1);
  // The third component is scaled too, 2 * 3 = 6, although the cell is flat.
  EXPECT_EQ(v.z, 6);

  CaptureLog log;
  owned mixed(vec(cval(1, 1), num(0)));
  EXPECT_THAT(raised_text([&] { ev->eval_vector(v, mixed.t); }), HasSubstr("Vector requires scalar components"));
  owned off(op1(vncomp, vec(num(1), num(0))));
  EXPECT_THAT(raised_text([&] { ev->eval(off.t); }), HasSubstr("NORMAL must be Evaluated on a Boundary."));
}

TEST_F(VectorEval, ThreeDimensionalNormalsAndTangents) {
  in_3d();
  CaptureLog log;
  // The operator that gave a number in two dimensions has no scalar value here and must raise.
  owned cross(op2(vcross, vec3(1, 0, 0), vec3(0, 1, 0)));
  EXPECT_THAT(raised_text([&] { ev->eval(cross.t); }), HasSubstr("ILLEGAL OPERATOR"));
  // This tree is evaluated twice: it raises while no normal is set, and gives 1, the x component,
  // once the normal is (1, 0, 0).
  owned normal(op1(vncomp, vec3(1, 2, 3)));
  EXPECT_THAT(raised_text([&] { ev->eval(normal.t); }),
              HasSubstr("NORMAL() has been called, but it is unclear\nwhat reference surface is intended."));

  // TANGENTIAL(u) as a vector: u less its normal part.
  owned tangential(classed(op1(vtcomp, vec3(1, 1, 0)), Vector));
  dpoint3 v;
  // The vector (1, 1, 0) has no part along z and stays whole; with the normal along x it loses its
  // x part and leaves (0, 1, 0).
  ev->cur_loc->set_normal(0, 0, 1);
  ev->eval_vector(v, tangential.t);
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.y, 1);
  EXPECT_EQ(v.z, 0);
  ev->cur_loc->set_normal(1, 0, 0);
  ev->eval_vector(v, tangential.t);
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 1);
  EXPECT_EQ(ev->eval(normal.t), 1);
  owned dotp(op2(vdot, vec3(1, 2, 3), vec3(4, 5, 6)));
  EXPECT_EQ(ev->eval(dotp.t), 32);
}

TEST_F(VectorEval, OneDimensionalVectorsAreTheirXComponent) {
  place(lin2, {{0, 0, 0}, {2, 0, 0}}, lcoords{{0.5, 0.5, 0, 0}});
  // A one-component vector and a bare scalar combine as 3 * 4 = 12.
  owned dotp(op2(vdot, vec(num(3), nullptr), num(4)));
  dotp.t->child1->arity = 1;
  EXPECT_EQ(ev->eval(dotp.t), 12);
  // A bare scalar serves as a vector here: its squared length is 9, and a z component is 0.
  owned sq(op1(vlength2, num(-3)));
  EXPECT_EQ(ev->eval(sq.t), 9);
  owned zc(op1(vzcomp, num(5)));
  EXPECT_EQ(ev->eval(zc.t), 0);
  CaptureLog log;
  owned bad(op1(vlength, cval(1, 1)));
  EXPECT_THAT(raised_text([&] { ev->eval(bad.t); }), HasSubstr("Vector requires scalar components"));
}
