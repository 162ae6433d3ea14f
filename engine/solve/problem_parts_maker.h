// The maker of a problem record's parts, which the run driver installs for the record.
#pragma once

// Installs how a problem record makes, frees and renews its mesh, domain and formulas.
void install_problem_parts();
