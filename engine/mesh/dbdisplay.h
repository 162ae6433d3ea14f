// The mesh debug display's entry points that the base mesh calls.
#pragma once

class coremesh;

// Shows a cell of a 3-D mesh with a message and pauses there.
void show_dbcell(coremesh* mesh, int cell, const char* message);
