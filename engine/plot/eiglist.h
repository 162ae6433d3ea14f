// The mode list of an eigenvalue run: one line per mode with its eigenvalue, or with
// the REPORT values of the run's SUMMARY, under the caption block of the problem.
#pragma once

class pderec;

namespace doplot {

// Draws the mode list on the problem's mode-list drawing; with `write` it also goes
// into the plot file as the first entry of the group.
void eig_list(pderec* p, int write);
// Stores the mode list as last drawn as the first entry of a group.
void write_eig_list(pderec* p);

}  // namespace doplot
