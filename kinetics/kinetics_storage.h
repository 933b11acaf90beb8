// Allocation of the kinetics module's private storage (KineticsStorage,
// driver/state/service_storage_kinetics.h).
#pragma once

#include "driver/state/service_storage_kinetics.h"

namespace zv {

struct Model;

// Allocates the fifteen arrays once; their contents are not set.
void ALLOCATE_KINETIC_ARRAYS(Model& m);

}  // namespace zv
