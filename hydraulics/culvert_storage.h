// Allocation of the culvert computation's private storage
// (CulvertSolverStorage and CulvertArrays, driver/state/service_storage_culvert.h).
#pragma once

#include "driver/state/service_storage_culvert.h"

namespace zv {

struct Model;

// Allocates the solver's 20 work arrays of the fixed size; contents not set.
void ALLOCATE_CULVERT_SOLVER(Model& m);
// Allocates the three per-culvert arrays with their start values and sets
// every CULVERT_LAST_FLOW to 0.01.
void ALLOCATE_CULVERT_ARRAYS(Model& m);

}  // namespace zv
