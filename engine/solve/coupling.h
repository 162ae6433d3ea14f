// Assembly of the system matrix: the cell pass on the worker pool, the rows of point
// equations, global variables, constraints and boundary couplings, the scaling and
// the preconditioner.
#pragma once
#include <atomic>

#include "baselib/containers/dvector2.h"

class SparseMx;
class dmatrix;
class dvector2;
class element;
class evaluator;
class pderec;
struct pass_rows;
class tree;
namespace cellpass {
class share;
}

// The sums a cell pass makes for the global variables and constraints, one entry per
// system row: the derivatives of their equations by the nodal values (rows), of the
// nodal equations by them (columns), and of the constraints (constraints).
struct scalar_sums {
  dvector2 rows;
  dvector2 columns;
  dvector2 constraints;
};

// What every worker of one assembly pass shares.
class MatrixPacket {
 public:
  MatrixPacket(pderec* problem, dvector2& solution, double time, bool flag);

  pderec* problem;
  dvector2* solution;
  double time;
  bool flag;
  // The owners of the rows when the pass runs on the pool, else null.
  const pass_rows* rows = nullptr;
  scalar_sums* sums = nullptr;
  // Per cell and variable, the squared largest eigenvalue of the diagonal space and
  // time blocks: summed in cell order after the pass into the variable's scales.
  dvector* scale_terms = nullptr;
  // The node-count mismatch of a global variable is told once per assembly.
  std::atomic<bool> ndof_told{false};
};

namespace coupling {

// The Jacobian of the discrete equations (and the time Jacobian) at the solution.
void build_matrix(pderec* p, dvector2& solution, double time, bool flag);
// Worker task of "matrixthread" over cells first..last.
void partial_matrix(pderec* p, MatrixPacket& packet, int first, int last, int worker);

// Rows added on the calling thread after the cell pass.
void point_matrix(pderec* p, int variable);
void scalar_scalar(pderec* p, dvector2& solution, double time);
void pbc_matrix(pderec* p);
void lbc_matrix(pderec* p, dvector2& solution, double time);
void vbc_matrix(pderec* p);
void jbc_matrix(pderec* p, dvector2& solution, double time);
// Off only to compare Newton's convergence: a field equation's derivatives through VAL
// are then left as they were before they had columns of their own, found only in the
// rows of the VAL point's cell.
inline bool with_val_columns = true;
// The derivative of the flux J over side s of the cell in `e` by variable k, added at
// the rows of variable j times `share`: by the values here and, when the side's points
// are paired with the cell across (in `across`), by the values there.
// The worker's hand `into` says where its additions go.
void face_jacobian(pderec* p, evaluator& ev, tree* J, int s, const element& e, const element* across, int j, int k,
                   double share, dmatrix& M, dmatrix& M0, cellpass::share& into);
void simplex_matrix(pderec* p);

// The variables with one value per node.
int nodal_count(const pderec* p);

// Symmetry test, scaling and the preconditioner.
void symmetry_check(pderec* p, SparseMx& matrix);
void scale_factors(pderec* p);
void scale_matrix(pderec* p);
void unscale_matrix(pderec* p);
void rescale_matrix(pderec* p);
void build_precon(pderec* p, SparseMx& matrix);

}  // namespace coupling
