#include "driver/outputs/snapshot_file.h"
// Fixture of the include-rule check: a subsystem taking from driver/outputs.
#include "driver/core/record_layout.h"
#include "driver/state/model.h"
#include "hydraulics/water_density.h"
// #include "driver/step/time_loop.h" (a comment, not an include)
