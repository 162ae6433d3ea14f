// The choice between a pool's plan and one thread's for a held matrix's sweeps
// and factors: the pool's choice of baselib/runtime.
#pragma once
#include "baselib/runtime/pool_choice.h"

using sweep_choice = pool_choice;
