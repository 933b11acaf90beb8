// Fixture of the include-rule check: state reaching a driver floor above it
// and a subsystem.
#pragma once
#include "driver/core/array.h"
#include "driver/state/views.h"
#include "driver/startup/startup.h"
  #  include "hydraulics/water_density.h"
