// Names and report texts of the iterative solver.
#pragma once
#include <cstdint>
#include <string>

const char* method_name(int code);
const char* preconditioner_name(int code);
// "%s FINAL ITERATION %d of %d, RNORM=%g, XNORM=%g, %d MS/IT %g uS/NODE\n".
std::string final_report_line(const char* label, int iteration, int max_iterations, double rnorm, double xnorm,
                              uint32_t elapsed_ms, int n);
