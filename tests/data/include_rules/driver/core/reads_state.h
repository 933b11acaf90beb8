// Fixture of the include-rule check: core reaching up into state.
#pragma once

#include <vector>

#include "driver/core/array.h"
#include "driver/state/model.h"
