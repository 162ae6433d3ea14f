// Starting values of the unknowns: the INITIAL VALUES averaged over the cells around
// each node (with the mesh refined until a time-dependent start is resolved), their
// optional smoothing, and the trial vectors of an eigenvalue run.
#pragma once

class dvector2;
class pderec;

namespace init {

// At stage 1, in a STAGEGRID stage or with REINITIALIZE: the time set and the values
// filled; a later plain stage keeps the previous stage's values.
void initial_val(pderec* p, double t);
void init_ss(pderec* p, dvector2& solution, double t);
void smoothinit(pderec* p, dvector2& solution, double t);
void init_eigen(pderec* p);

}  // namespace init
