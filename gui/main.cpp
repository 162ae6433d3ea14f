// Entry of the GUI program Morvane6.
#include "baselib/runtime/program.h"
#include "gui/gui_body.h"

int main(int argc, char** argv) { return run_program(argc, argv, mrvnmain, __TIME__, __DATE__); }
