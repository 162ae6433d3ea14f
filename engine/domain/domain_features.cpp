// Mesh size features: a target size at every joint and a table of sizes along every live
// edge, from the cell count, curvature, nearby boundaries, mesh controls and growth.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "baselib/runtime/thrower.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"
#include "engine/domain/edge_boxes.h"
#include "engine/domain/domain_messages.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/formulas.h"
#include "engine/record/tree.h"
#include "engine/record/pderec.h"
#include "engine/record/runpage.h"

namespace {

// Fills in a size for each joint and a table of distances, sizes and points for each live edge.
// build_features first works out joint sizes by a chain of minimums; resolve_features then samples
// the edges with sizes growing from those joints, adding midpoints until the spacing suits the
// sizes, and in 3D surface_curvature may lower the samples further. Back in build_features the
// tables limit each other through bdry_feature and mix_periodics, and MIN_FEATURE is applied last.
// domain_size, aspect, smallest_size and the edge grid are shared state, set up before the steps
// that read them.
constexpr double kPi = 3.14159265358979323846;

void progress_start(pderec* p, const char* caption, int total) {
  if (p && p->progress) p->progress->start(caption, total, 0);
}
void progress_update(pderec* p, int count) {
  if (p && p->progress) p->progress->update(count);
}

double grading(const pderec* p) { return p->dimension == 3 ? p->GROW3 : p->GROFAC; }

// Radius of curvature of an elliptic arc or a spline at the point; 0 for other curves.
double curve_radius(const edgerec& e, const dpoint3& p) {
  if (e.type == erc_curve) return edges::erc_rad(e, p);
  if (e.type == cubic_curve) return spline_radius(e.spline, dpoint{p.x, p.y});
  // Here 0 means that no radius applies. Multiplied by an angle it would give a size of 0, so
  // callers test the curve type first.
  return 0;
}

// Opens a gap after sample k of the three lists (they grow 16 at a time).
void open_sample(edgerec& e, int k) {
  int n = e.feature_dists.length();
  // The capacity argument is -1 unless the lists are full. The capacity of feature_dists decides
  // for all three, so they have to be resized together.
  int grow = n + 1 > e.feature_dists.capacity() ? e.feature_dists.capacity() + 16 : -1;
  e.feature_dists.resize(n + 1, grow);
  e.feature_sizes.resize(n + 1, grow);
  e.feature_points.resize(n + 1, grow);
  // Moving from the top down keeps samples from being overwritten before they are copied. Slot k +
  // 1 still holds stale values afterwards, and the caller must fill it.
  for (int i = n; i > k; --i) {
    e.feature_dists[i + 1] = e.feature_dists[i];
    e.feature_sizes[i + 1] = e.feature_sizes[i];
    e.feature_points[i + 1] = e.feature_points[i];
  }
}

}  // namespace


// An extent of 10 with ngrid 20 gives 0.5, which a MIN_FEATURE of 0.8 lifts to 0.8 in 3D. An ngrid
// of zero or less counts as 1.
double domain::general_size(const pderec* p, double extent, int ngrid) {
  const double size = extent / (ngrid > 0 ? ngrid : 1);
  // The floor lifts every joint and edge size. A solid meshed finer inside than along
  // its edges put surfaces of long boundary sides around small triangles next to side
  // walls cut finely, and the volume front could not close: there the floor is the
  // least size everywhere.
  return p && p->dimension == 3 ? std::max(size, p->MIN_FEATURE) : size;
}

// The order matters: joint sizes must be settled before resolve_features grows edge sizes from
// them, and the edge tables must exist before boundaries can limit each other. Steps up to the
// final floor only lower a size once it has been set.
void domain::build_features(int ngrid) {
  TRACE("domain::build_features");
  pderec* p = problem;
  const double ASPECT = p->ASPECT;
  grid_arc = p->GRIDARC;
  aspect = ASPECT;
  smallest_size = bounds.shortseg;
  domain_size = general_size(p, bounds.gridrange, ngrid);
  // The largest angle a cell may span on a curve, capped at 90 degrees. With GRIDARC 30 it is
  // about 0.524, so an arc of radius 2 limits its end joints to about 1.05.
  const double A = std::min(p->GRIDARC * kPi / 180, kPi / 2);
  const double fuzz = bounds.fuzz;
  const dpoint3 q = bounds.quanta;
  const double too_close = 2 * std::max({q.x, q.y, q.z});

  // Joint sizes from nearby edges. The grid holds edge numbers: it goes when the build
  // ends, however it ends.
  struct drop_grid {
    edge_grid& grid;
    ~drop_grid() { grid.clear(); }
  } dropping{feature_grid_};
  feature_grid_.build(edges, true);
  for (int j = 1; j <= joints.used; ++j) {
    jointrec& J = joints(j);
    double s = domain_size;
    if (p->dimension > 1) {
      // An edge can lower s only when it is nearer than s / ASPECT. The radius is widened to
      // too_close so that the coincidence check below still sees edges when s is tiny.
      feature_grid_.near(J.position, std::max(too_close, s / ASPECT), [&](int i) {
        const edgerec& E = edges(i);
        if (!E.live() || E.from_joint == j || E.to_joint == j) return;
        if (edge_boxes::beyond(E, J.position, too_close) && edge_boxes::beyond(E, J.position, s / ASPECT)) return;
        dpoint3 near = J.position;
        double d = edges::edge_distance(E, joints, J.position, near, fuzz);
        // Taking the joint's own z makes the closeness test one of x and y only.
        near.z = J.position.z;
        if (J.in_box(near.x, near.y, near.z, q.x, q.y, q.z)) {
          char point[96];
          std::snprintf(point, sizeof point, "(%g, %g, %g)%s", J.position.x, J.position.y, J.position.z,
                        domain_text(click_domain));
          Thrower::parse_error(J.source, domain_text(joint_too_close), point);
        }
        if (s > d * ASPECT) {
          // The probe lies one hundredth of the way towards the edge. If it falls in no region,
          // the gap is outside the domain and no cells have to fit across it, so the edge sets no
          // limit.
          dpoint3 probe = 0.99 * J.position + 0.01 * near;
          if (find_region(probe) > 0) s = d * ASPECT;
        }
      });
    }
    J.size = s;
    smallest_size = std::min(smallest_size, s);
  }

  // Joint sizes from other joints; joints at one place (none after the build) set nothing.
  for (int j = 1; j <= joints.used; ++j) {
    jointrec& J = joints(j);
    for (int k = 1; k <= joints.used; ++k) {
      if (k == j) continue;
      double d = distance(J.position, joints(k).position);
      if (d > 0 && J.size > d * ASPECT && find_region(0.99 * J.position + 0.01 * joints(k).position) > 0)
        J.size = d * ASPECT;
    }
    smallest_size = std::min(smallest_size, J.size);
  }

  for (int j = 1; j <= joints.used; ++j) {
    jointrec& J = joints(j);
    if (J.pimage > 0) {
      double s = std::min(J.size, joints(J.pimage).size);
      J.size = joints(J.pimage).size = s;
    }
  }

  // Joint sizes from the lengths of their edges.
  for (int j = 1; j <= joints.used; ++j) {
    jointrec& J = joints(j);
    // e and f become the two shortest edge lengths at the joint, and the size is held to their
    // geometric mean. Lengths 1, 4 and 9 give sqrt(1 * 4) = 2, further limited by ASPECT * 1. A
    // joint with one edge takes half its length through g; with no edges the huge starting values
    // change nothing.
    double e = 1e37, f = 1e37, g = 1e37;
    for (int k = 1; k <= J.edges.length(); ++k) {
      double h = edges(J.edges[k]).length;
      if (h < e) {
        f = e;
        e = h;
      } else if (h < f) {
        f = h;
      }
      if (J.edges.length() == 1) g = h / 2;
    }
    J.size = std::min({J.size, g, std::sqrt(e * f), ASPECT * std::min(e, f)});
  }

  // Edge ends: length, mesh controls and curvature.
  for (int i = 1; i <= edges.used; ++i) {
    const edgerec& E = edges(i);
    jointrec& S = joints(E.from_joint);
    jointrec& T = joints(E.to_joint);
    double g = S.size, f = T.size;
    // A zero length would force both end sizes to zero, so it is left out.
    if (E.length != 0) {
      g = std::min(g, E.length * ASPECT);
      f = std::min(f, E.length * ASPECT);
    }
    for (int k = 1; k <= E.regions.length(); ++k) {
      g = std::min(g, user_feature(S.position, E.regions[k], i));
      f = std::min(f, user_feature(T.position, E.regions[k], i));
    }
    if (E.type == arc_curve) {
      double c = std::fabs(E.arc.rad[0]) * A;
      g = std::min(g, c);
      f = std::min(f, c);
      smallest_size = std::min(smallest_size, c);
    } else if (E.type == erc_curve || E.type == cubic_curve) {
      // The radius varies along these curves, so each end gets its own limit, unlike a circular
      // arc with one radius for both.
      double cs = curve_radius(E, S.position) * A, ct = curve_radius(E, T.position) * A;
      g = std::min(g, cs);
      f = std::min(f, ct);
      smallest_size = std::min({smallest_size, cs, ct});
    }
    S.size = g;
    T.size = f;
  }
  pdedat::check_interrupt(p);
  resolve_features();
  mix_periodics();

  // Boundaries limit each other's sizes, growing by GROFAC away from small ones.
  const double G = grading(p);
  // Resolving the samples may have dropped edges.
  feature_grid_.build(edges, true);
  bool changed = true;
  // c advances by two, so a feature_induction of 5 allows three passes. Sizes are lowered in
  // place, so later edges in a pass already see earlier changes, and mix_periodics hands them to
  // periodic partners for the next pass.
  for (int c = 1; c <= feature_induction && changed; c += 2) {
    changed = false;
    progress_start(p, "Features", edges.used);
    for (int l = 1; l <= edges.used; ++l) {
      progress_update(p, l);
      edgerec& E = edges(l);
      for (int m = 1; m <= E.feature_sizes.length(); ++m) {
        double u = bdry_feature(E.feature_points[m], l, E.feature_sizes[m], G);
        if (E.feature_sizes[m] > u) {
          E.feature_sizes[m] = u;
          changed = true;
        }
      }
      pdedat::check_interrupt(p);
    }
    mix_periodics();
  }

  // Coming last, this floor overrides the other limits, mesh controls included: a control asking
  // for less than MIN_FEATURE is raised to it.
  const double floor = p->MIN_FEATURE;
  for (int j = 1; j <= joints.used; ++j) joints(j).size = std::max(floor, joints(j).size);
  for (int i = 1; i <= edges.used; ++i) {
    dvector& s = edges(i).feature_sizes;
    for (int m = 1; m <= s.length(); ++m) s[m] = std::max(floor, s[m]);
  }
}

// Each live edge starts with at least 16 evenly spaced samples, and midpoints are added until
// neighbouring samples are close compared with their sizes or the table reaches 2000. It reads the
// joint sizes but leaves them unchanged.
void domain::resolve_features() {
  TRACE("domain::resolve_features");
  pderec* p = problem;
  evaluator& ev = *p->evals[0];
  const double G = grading(p);
  const double arc_angle = p->GRIDARC * kPi / 180;
  const double fuzz = bounds.fuzz;
  // The NODE POINTs every sample keeps its distance to.
  lvector fixed;
  for (int j = 1; j <= joints.used; ++j)
    if (joints(j).kind == fixpoint) fixed.push(j);
  progress_start(p, "Breakup", edges.used);
  for (int i = 1; i <= edges.used; ++i) {
    progress_update(p, i);
    edgerec& E = edges(i);
    double b = domain_size;
    if (E.type == arc_curve) b = std::min(b, std::fabs(E.arc.rad[0]) * arc_angle);
    if (!E.live()) continue;
    const double L = E.length;
    const double V = joints(E.from_joint).size, W = joints(E.to_joint).size;
    // The region whose surface the edge lies on: its own in a surface domain.
    int R = E.attribute > 0 ? E.attribute : std::max(E.left_region, E.right_region);
    // An edge with no region on either side and no attribute bounds nothing to mesh, so it stops
    // being live. This is why build_features rebuilds its grid afterwards.
    if (R == 0) {
      E.flags &= ~edge_live;
      continue;
    }
    tree* surface = R <= region_surfaces.length() ? region_surfaces[R] : nullptr;

    // Joints passing close to the edge ask for finer samples.
    double f = L / 15;
    for (int k = 1; k <= joints.used; ++k) {
      if (k == E.from_joint || k == E.to_joint) continue;
      const dpoint3& P = joints(k).position;
      if (edge_boxes::beyond(E, P, f)) continue;
      dpoint3 near = P;
      double d = edges::edge_distance(E, joints, P, near, fuzz);
      if (d < f) {
        if (d < L * 1e-4) {
          char text[400];
          std::snprintf(text, sizeof text,
                        "A near-miss boundary proximity at (%g, %g)\nDemands extremely dense meshing\nand may cause "
                        "mesh generation failure.\n\nYou can use the MERGEDIST selector to control\nthe merging of "
                        "nearby points.",
                        near.x, near.y);
          pdedat::pause_quit(p, text, 1);
        }
        f = d;
      }
    }
    const double count = f > 0 ? std::floor(L / f) + 1 : 2000;
    int n = count <= 15 ? 16 : (count > 1999 ? 2000 : static_cast<int>(count));
    const double h = L / (n - 1);
    if (E.feature_dists.length() != n) {
      E.feature_dists.resize(n, -1);
      E.feature_sizes.resize(n, -1);
      E.feature_points.resize(n, -1);
    }
    for (int k = 1; k < n; ++k) E.feature_dists[k] = (k - 1) * h;
    // The last sample stops a thousandth of a step short of the end, so the edge is not evaluated
    // at its full length.
    E.feature_dists[n] = L - 0.001 * h;

    const int R1 = E.regions.length() > 0 ? E.regions[1] : 0;
    // Every round recomputes all points and sizes from the distances. Values interpolated for new
    // samples are therefore provisional, and the halving at sharp turns starts afresh instead of
    // compounding.
    for (bool inserted = true; inserted;) {
      inserted = false;
      for (int k = 1; k <= n; ++k) {
        const double s = E.feature_dists[k];
        dpoint3 pt = joints(E.from_joint).position;
        edges::move_dist(E, joints, s, pt);
        if (surface) pt.z -= ev.value_at3(surface, pt);
        // Sizes grow from both end joints at rate G, under the cap b. With V = 1, W = 2, G = 1 and
        // L = 10, the sample at s = 4 gets min(5, 8) = 5 unless b is less.
        double size = std::min({b, V + G * s, W + G * (L - s)});
        if (E.type == erc_curve || E.type == cubic_curve) size = std::min(size, curve_radius(E, pt) * arc_angle);
        for (int r = 1; r <= E.regions.length(); ++r) size = std::min(size, user_feature(pt, E.regions[r], i));
        // A NODE POINT at one of the edge's ends is a node of its row, not a point to keep away from.
        for (int j = 1; j <= fixed.length(); ++j)
          if (fixed[j] != E.from_joint && fixed[j] != E.to_joint)
            size = std::min(size, distance(pt, joints(fixed[j]).position));
        E.feature_points[k] = pt;
        E.feature_sizes[k] = size;
      }
      if (p->dimension == 3 && p->ZCURVATURE && !(R <= tabled_regions.length() && tabled_regions[R]))
        surface_curvature(E, L);
      for (int k = 2; k < n; ++k) {
        const dpoint3 d1 = E.feature_points[k] - E.feature_points[k - 1];
        const dpoint3 d2 = E.feature_points[k + 1] - E.feature_points[k];
        // A cosine below 0.5 means that the path turns by more than 60 degrees at this sample.
        if (dot(d1, d2) < 0.5 * d1.magnitude() * d2.magnitude()) E.feature_sizes[k] *= 0.5;
      }
      for (int k = 1; k < n; ++k) {
        const dpoint3 H = E.feature_points[k + 1] - E.feature_points[k];
        double r = 1;
        // Slope is ignored for steps that are short against smallest_size, which saves evaluating
        // the gradient there.
        if (H.magnitude() > 0.5 * smallest_size)
          r = threed_feature(0.5 * (E.feature_points[k] + E.feature_points[k + 1]), H, R1);
        double gap = E.feature_dists[k + 1] - E.feature_dists[k];
        // Neighbours may be at most a tenth of their mean size apart, tightened by the slope
        // factor. Sizes of 1 with r = 0.5 and a gap of 0.06 give 0.12, so the gap is split. The
        // test on n caps the table at 2000. The right half is examined next in this same round,
        // the left half in the following one.
        if (gap / (0.5 * (E.feature_sizes[k] + E.feature_sizes[k + 1]) * r) > 0.1 && n <= 1999) {
          open_sample(E, k);
          E.feature_dists[k + 1] = 0.5 * (E.feature_dists[k] + E.feature_dists[k + 2]);
          E.feature_sizes[k + 1] = 0.5 * (E.feature_sizes[k] + E.feature_sizes[k + 2]);
          E.feature_points[k + 1] = 0.5 * (E.feature_points[k] + E.feature_points[k + 2]);
          ++n;
          inserted = true;
        }
      }
      pdedat::check_interrupt(p);
    }
  }
}

// Limits each sample by how sharply the surface bends across the edge, looking to both sides.
// Expects feature_points to be filled for the current distances, and changes only the sizes.
void domain::surface_curvature(edgerec& E, double L) {
  TRACE("domain::surface_curvature");
  evaluator& ev = *problem->evals[0];
  const double K = 0.001 * L;
  const double limit = problem->CURVATURE * kPi / 180;
  const int n = E.feature_dists.length();
  for (int l = 1; l <= n; ++l) {
    const dpoint3 pt = E.feature_points[l];
    // The last sample steps backwards to stay on the edge. That reverses t, which does no harm
    // because both sides are probed.
    double at = l < n ? E.feature_dists[l] + K : E.feature_dists[n] - K;
    dpoint3 q = pt;
    edges::move_dist(E, joints, at, q);
    const dpoint3 t{q.x - pt.x, q.y - pt.y, 0};
    for (const dpoint3 probe : {dpoint3{pt.x - t.y, pt.y + t.x, 0}, dpoint3{pt.x + t.y, pt.y - t.x, 0}}) {
      int R2 = find_region(probe);
      if (R2 == 0 || R2 > region_surfaces.length() || !region_surfaces[R2]) continue;
      tree* surface = region_surfaces[R2];
      const dpoint3 flat{pt.x, pt.y, 0};
      // Heights at one, two and three steps from the edge. Starting one step off keeps the samples
      // on the side whose region was looked up, where the surface may differ from the one across
      // the edge.
      double z1 = ev.value_at3(surface, probe);
      double z2 = ev.value_at3(surface, 2.0 * probe - flat);
      double z3 = ev.value_at3(surface, 3.0 * probe - 2.0 * flat);
      dpoint3 grad{0, 0, 0};
      if (R2 <= region_gradients.length() && region_gradients[R2])
        ev.vector_value_at(grad, region_gradients[R2], probe);
      double s = (z3 - z1) / (2 * K);
      double m = t.x * grad.y - t.y * grad.x;
      // The second difference over K squared, divided by (1 + s^2)^1.5, is the curvature of the
      // profile across the edge. The remaining factor reduces it when the surface also slopes
      // along the edge, and is about 1 when it does not.
      double C = std::fabs(z1 - 2 * z2 + z3) / (K * K) / std::pow(1 + s * s, 1.5) *
                 std::sqrt(t.x * t.x + t.y * t.y + m * m) / (std::sqrt(grad.x * grad.x + grad.y * grad.y + 1) * K);
      // A flat surface gives C = 0 and sets no limit; the test also avoids dividing by zero. With
      // CURVATURE 30 and C = 0.5, the limit is 0.524 / 0.5, about 1.05.
      if (C > 0) E.feature_sizes[l] = std::min(E.feature_sizes[l], limit / C);
    }
  }
}
