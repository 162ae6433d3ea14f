// The fit operations as the analysis and the evaluator reach them, installed from here.
#include <cstdlib>

#include "engine/domain/domain.h"
#include "engine/expr/fit_services.h"
#include "engine/fem/fit_ops.h"
#include "engine/mesh/compmesh.h"
#include "engine/record/pderec.h"
#include "engine/record/treeops.h"

namespace {

class mesh_fits final : public fit_services {
 public:
  void map_fit_regions(fitrec& fit, int kind) const override { fit_ops::map_fit_regions(fit, kind); }
  void map_fit_faces(fitrec& fit, int kind) const override { fit_ops::map_fit_faces(fit, kind); }
  void map_fit_boundaries(fitrec& fit, int kind) const override { fit_ops::map_fit_boundaries(fit, kind); }
  void map_constraint_fits(constraintrec& constraint) const override { fit_ops::map_constraint_fits(constraint); }
  void tag_movable_points(pderec* problem) const override { fit_ops::tag_movable_points(problem); }
  void tag_movable_atpoints(pderec* problem, const treevector& points, const nvector& tags) const override {
    fit_ops::tag_movable_atpoints(problem, points, tags);
  }

  evaluator& fit_evaluator(pderec* problem) const override { return fit_ops::fit_evaluator(problem); }
  void validate_fit(pderec* problem, int index, evaluator& ev) const override {
    fit_ops::validate_fit(problem, index, ev);
  }

  // The domain's first joint stands for an extreme whose record is not built yet.
  double first_joint(const pderec* p, int coordinate) const override {
    if (!p->domain || p->domain->joints.used < 1) return 0;
    const dpoint3& at = p->domain->joints(1).position;
    return coordinate == 1 ? at.x : coordinate == 2 ? at.y : coordinate == 3 ? at.z : 0;
  }

  double boundary_position(fitrec& fit, const dpoint3& at) const override { return fit_ops::find_bpos(fit, at); }

  int cell_sides(pderec* problem, const fitrec& f, int c, double share[5]) const override {
    compmesh& m = problem_mesh(problem);
    if (c < 1 || c > m.NCELLS || !f.regions.test(m.CELLREG[c])) return 0;
    if (m.dim == 1) return 1;
    // Halved where the cell beyond is selected too, so that the rows are the
    // derivatives of the integral's value.
    const bitvector& ids = f.kind == surfint ? f.faces : f.edges;
    for (int s = 1; s <= m.dim + 1; ++s) {
      share[s] = 0;
      const int id = m.BDID(c, s);
      if (id <= 0 || !ids.test(id)) continue;
      const int link = m.NABOR(c, s);
      const int nb = f.kind == surfint ? std::abs(link) : link;
      share[s] = nb > 0 && m.cell_in_use(nb) && f.regions.test(m.CELLREG[nb]) ? 0.5 : 1.0;
    }
    return m.dim;
  }
};

const mesh_fits the_fits;

}  // namespace

void install_fit_services() { set_fit_services(&the_fits); }
