// The template of a new script.
#include <cstdio>

#include "engine/solve/newfile.h"

namespace control {

// Writes a starter script line by line to a stream the caller has opened and still owns: it is
// neither flushed nor closed here, so true means only that stdio took every line, and a buffered
// write can still fail later.
bool build_newfile(FILE* f) {
  static const char* const kTemplate[] = {
      "{ Fill in the following sections (removing comment marks ! if necessary),",
      "  and delete those that are unused.}",
      "TITLE 'New Problem'     { the problem identification }",
      "COORDINATES cartesian2  { coordinate system, 1D,2D,3D, etc }",
      "VARIABLES        { system variables }",
      "  u              { choose your own names }",
      "! SELECT         { method controls }",
      "! DEFINITIONS    { parameter definitions }",
      "! INITIAL VALUES",
      "EQUATIONS        { PDE's, one for each variable }",
      "  div(grad(u))=0 { one possibility }",
      "! CONSTRAINTS    { Integral constraints }",
      "BOUNDARIES       { The domain definition }",
      "  REGION 1       { For each material region }",
      "    START(0,0)   { Walk the domain boundary }",
      "    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE",
      "! TIME 0 TO 1    { if time dependent }",
      "MONITORS         { show progress }",
      "PLOTS            { save result displays }",
      "  CONTOUR(u)",
      "END",
  };
  bool ok = true;
  // The print stands left of `&& ok`, so a failed line doesn't stop the later ones from being
  // tried, yet `ok` stays false once cleared.
  for (const char* line : kTemplate) ok = std::fprintf(f, "%s\n", line) >= 0 && ok;
  return ok;
}

}  // namespace control
