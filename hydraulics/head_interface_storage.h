// Allocation of the internal-head interface's private storage
// (HeadInterfaceStorage, driver/state/service_storage_head_interface.h).
#pragma once

#include "driver/state/service_storage_head_interface.h"

namespace zv {

struct Model;

// Allocates the five arrays once and sets them to zero.
void ALLOCATE_HEAD_INTERFACE(Model& m);

}  // namespace zv
