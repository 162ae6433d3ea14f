// Entry of the console program morvane6c.
#include "baselib/runtime/program.h"
#include "console/console_body.h"

int main(int argc, char** argv) { return run_program(argc, argv, mrvnmain, __TIME__, __DATE__); }
