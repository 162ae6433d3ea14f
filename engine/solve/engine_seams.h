// The services that lower folders reach through seams, installed by the run driver.
#pragma once

// Installs how a problem record makes its parts, the fit operations the analysis and the
// evaluator reach, the status view the domain and the mesh generators draw through, the domain's
// answers to the equation analysis about regions, the evaluator's TRANSFER lookup and the
// mesh a TRANSFER record builds, the tree listings of the runtime's reports and the
// release of a plot record's export.
// Every solver thread calls it as it is made, so no run depends on their files being
// linked for some other reason.
void install_engine_seams();

// Installs the seams a problem record and an evaluator reach without a run driver: the
// making of a record's parts and the fit operations. Called as the program starts.
void install_start_seams();
