// Allocation of the time-varying inputs' private storage
// (InputSeriesStorage, driver/state/service_storage_input_series.h).
#pragma once

#include "driver/state/service_storage_input_series.h"

namespace zv {

struct Model;

// Allocates every buffer with the extents of the dimension counts (zero-
// filled); the first step of OPEN_INPUT_SERIES.
void allocate_input_series_storage(Model& m);

}  // namespace zv
