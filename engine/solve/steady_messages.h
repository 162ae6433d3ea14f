// Messages of the steady-state solution that several of its parts raise.
#pragma once

namespace steady {

constexpr const char* kSolverFailed =
    "Solver Failed.\nYour system appears to have no unique solution.\nIt may be overdetermined or underdetermined.\n"
    "(One common cause is all natural boundary conditions)";
constexpr const char* kNotFinite = "Solution is not finite";

}  // namespace steady
