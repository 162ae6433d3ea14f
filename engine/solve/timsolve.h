// The time integrator: variable-step backward differences of order 1 to 3 with a
// self-checking start-up, retries, landing on plot and critical times, the halt test,
// the spatial error after each step and refinement between steps.
#pragma once

class dpoint3vector;
class dvector2;
class pderec;

namespace timsolve {

// Integrates from the start to the end time; the next run state: 8 finished or halted
// by the HALT condition, 11 stopped at a stop level.
int evolve(pderec* p);
// The time the run starts from: a dump's time when its mesh was read with
// TRANSFERMESHTIME, else the start of the TIME range.
double start_time(const pderec* p);
void startup(pderec* p);
// One accepted step with its retries; the proposed size of the next step (the given dt
// when a stop request ended the step).
double gearstep(pderec* p, double dt, bool rematrix);
// One attempt over every equation set; the size of the time-dependent corrections,
// 100 when a linear solve failed.
double singlestep(pderec* p, int order, double tolerance, bool rematrix, bool predict);

// The backward-difference weights w0..w3 of the order (time_coeffs, w0 last).
void time_weights(pderec* p, int order);
void set_udot(pderec* p, int order);
// The guess of the solution at time x from the older levels.
void guess_u(pderec* p, dvector2& target, double x, int order);
// residual = source - (operator + time operator), by the row scale when asked.
void tresidual(pderec* p, bool scale);
// Builds the step matrix (when asked) and solves it for the increment; false when the
// solve failed.
bool tsolve(pderec* p, double w0, double c, double tolerance, int divisor, bool rebuild);
void size_time(pderec* p);

// The time error of the step just solved and the proposed size of the next one.
double check_dt(pderec* p, int order, double correction);
// Raises the halted run when the step has fallen below the halt threshold.
void check_halt(pderec* p);
// The largest relative change of shape of a cell between the two position sets; the
// cell that reached it last in `worst`.
double mesh_distortion(pderec* p, const dpoint3vector& before, const dpoint3vector& after, int& worst);
// The first cell turned inside out (a sub-cell whose signed measure changed sign or
// vanished) between the two position sets, or 0.
int folded_cell(pderec* p, const dpoint3vector& before, const dpoint3vector& after);
// Node positions from the variables that move the coordinates.
void move_nodes(pderec* p, dpoint3vector& positions, const dvector2& solution);

// The earliest plot time after t (at most the end time); moves the cursors past t.
double next_plot_time(pderec* p, double t);
// Fires the selectors due at t or at this cycle.
void showplots(pderec* p, double t, double dt, int cycle, bool force);
// Draws and exports every plot selector.
void forceplots(pderec* p);

void tmeasure(pderec* p);
void log_step(pderec* p);
// A plot time after the end of TIME is never reached: the log says so at its selector.
void warn_late_times(pderec* p);
void log_retry(pderec* p);

}  // namespace timsolve
