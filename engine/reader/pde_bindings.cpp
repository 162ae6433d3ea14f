// The handlers bound to the descriptor grammar's actions. Each section of the reader
// adds its handlers here; an action missing from this list passes its first value on.
#include "engine/reader/pde_actions.h"
#include "engine/reader/rdexpr.h"

const pde_binding pde_bindings[] = {
    // The frame.
    PDE_BIND(rdomain::eof_end),
    PDE_BIND(rdpde::end_location),
    PDE_BIND(rdpde::range_location),
    PDE_BIND(rdexpr::titlestring),
    // Expressions.
    PDE_BIND(rdexpr::plus),
    PDE_BIND(rdexpr::minus),
    PDE_BIND(rdexpr::plusterm),
    PDE_BIND(rdexpr::minusterm),
    PDE_BIND(rdexpr::times),
    PDE_BIND(rdexpr::divide),
    PDE_BIND(rdexpr::timesplus),
    PDE_BIND(rdexpr::timestimes),
    PDE_BIND(rdexpr::divdiv),
    PDE_BIND(rdexpr::power),
    PDE_BIND(rdexpr::groupex),
    PDE_BIND(rdexpr::groupif),
    PDE_BIND(rdexpr::equalex),
    PDE_BIND(rdexpr::commex),
    PDE_BIND(rdexpr::cxprimary),
    PDE_BIND(rdexpr::vec1),
    PDE_BIND(rdexpr::vec2),
    PDE_BIND(rdexpr::vec3),
    PDE_BIND(rdexpr::unormal),
    PDE_BIND(rdexpr::literal),
    PDE_BIND(rdexpr::litint),
    PDE_BIND(rdexpr::litflt),
    PDE_BIND(rdexpr::ifex),
    PDE_BIND(rdexpr::ifthenex),
    PDE_BIND(rdexpr::ifthenelse),
    PDE_BIND(rdexpr::reland),
    PDE_BIND(rdexpr::relor),
    PDE_BIND(rdexpr::relation1),
    PDE_BIND(rdexpr::relnot),
};
const int pde_binding_count = sizeof(pde_bindings) / sizeof(pde_bindings[0]);
