// Error measures of a solution: the variables' ranges, the per-cell error factors,
// the residual norm, the spatial error and the largest cell error.
#pragma once

class compmesh;
class dmatrix;
class dtensor;
class dvector;
class dvector2;
class pderec;

namespace measures {

// Mean magnitude, lowest and highest value and range of every variable.
void get_range(pderec* p, const dvector2& solution);
// The per-cell error factors, rebuilt with every system matrix.
void build_measure(pderec* p, dvector2& solution, double time);
// Every cell's error factors the identity: after a regrid the cells are not the ones
// the factors were made for.
void reset_factors(pderec* p);
// The sum of the error-factor matrices of the cells around a node (n x n).
void node_factors(pderec* p, dmatrix& out, int node);
// The same over a mesh's cells and their factors, n the nodal variables.
void node_factors(const compmesh& m, dtensor& factors, int n, dmatrix& out, int node);
// The last residual as variable errors: one norm per variable into `norms`, and their total.
double res_norm(pderec* p, dvector& norms, bool double_time);
// MEASURE of every cell in use and the spatial error; NaN when some cell's error is
// not finite, so that a driver can tell a broken solution from a converged one.
double measure_zgalerkin(pderec* p, dvector2& solution, double factor, bool accumulate);
double measure_ss(pderec* p, dvector2& solution, double factor, bool accumulate);
double resolve(pderec* p, double time);
double map_fronts(pderec* p);
double max_measure(pderec* p, compmesh& mesh);
// The nodal error of a fit: nothing is computed (ERROR reads the driver's cell errors).
void fit_error(pderec* p);

// The spatial error limit: XERRLIM, else ERRLIM, as the record last evaluated them.
double xerrlim(const pderec* p);
// The error basis of the mesh's dimension and order.
int error_basis(const pderec* p);
// The number of nodal variables (the leading entries of the variable table).
int nodal_count(const pderec* p);

}  // namespace measures
