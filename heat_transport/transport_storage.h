// Allocation of the transport module's private storage (TransportStorage,
// driver/state/service_storage_transport.h).
#pragma once

#include "driver/state/service_storage_transport.h"

namespace zv {

struct Model;

// Allocates the 54 arrays once, sized by the dimension counts, and clears the
// driver's HORIZ_FLUX. The model arrays must exist.
void ALLOCATE_TRANSPORT_ARRAYS(Model& m);

}  // namespace zv
