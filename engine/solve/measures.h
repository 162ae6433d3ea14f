// Error measures of a solution: the variables' ranges, the per-cell error factors,
// the residual norm, the spatial error and the largest cell error.
#pragma once

class compmesh;
class dvector;
class dvector2;
class pderec;

namespace measures {

// Mean magnitude, lowest and highest value and range of every variable.
void get_range(pderec* p, const dvector2& solution);
// The per-cell error factors, rebuilt with every system matrix.
void build_measure(pderec* p, dvector2& solution, double time);
// The last residual as variable errors: one norm per variable into `norms`, and their total.
double res_norm(pderec* p, dvector& norms, bool double_time);
// MEASURE of every cell in use and the spatial error.
double measure_ss(pderec* p, dvector2& solution, double factor, bool accumulate);
double resolve(pderec* p, double time);
double map_fronts(pderec* p);
double max_measure(pderec* p, compmesh& mesh);

}  // namespace measures
