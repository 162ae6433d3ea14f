// The run stages: each takes the current problem record one step and returns the
// solver thread's next run state.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/record/run_state.h"

class idrec;
class pderec;
class plotrec;

namespace control {

// The program's limit of worker threads.
constexpr int kMaxThreads = 24;

// Stages, in the order a run takes them.
int do_parse(pderec* p);
int do_gridgen(pderec* p);
int do_analyze(pderec* p);
int do_runjob(pderec* p);
// Registers the nodal solution vectors with the mesh so that refinement carries
// them to new nodes, each sized to the mesh's node count.
void ulinks(pderec* p);
int do_finalplots(pderec* p);
int do_nextstage(pderec* p);
int do_stop(pderec* p, int state);
void do_close(pderec* p);
// The line that ends a run's log: "END" with the date and time.
std::string end_line();

// The SELECT defaults written before every parse, and the defaults that wait for
// the problem's dimension and kind, resolved at the start of the grid stage.
void preset(pderec* p);
void sizes(pderec* p);

// The header text ("name.pde  date") and the date text of the record.
void build_header(pderec* p);
// The mesh's own debug switch follows PRINT(GRID).
void set_debug(pderec* p);
// Empty coordinate aliases take the coordinates' names; an empty time alias is
// "STAGE" in a staged run, else the time coordinate's name.
void aliases(pderec* p);
// The entry of a name the script defined, or null.
idrec* find_magic(pderec* p, const char* name);
// Finds the ERRLIM, XERRLIM and TERRLIM the script defined and makes their
// definitions the expressions the error limits are evaluated from.
void error_limits(pderec* p);

// Result files. Plot and pane numbers of the plot records, and at stage 1 the header
// of the plot file.
void initialize_plots(pderec* p);
// The caption of a pane: the plot's title, with " #mode" for a mode above 0.
void eig_caption(pderec* p, int mode, int pane, const plotrec* plot);
// The eigenvalue file: header text, "EIGENVALUES" and one line per mode.
void eig_write(pderec* p);
// The restart file of a stopped run, through the TRANSFER writer; not for eigenvalue runs.
void restart_dump(pderec* p);
// The size of the plot file's header as initialize_plots writes it.
int64_t plot_header_size(const pderec* p);

}  // namespace control
