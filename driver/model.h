// The model object: owner of all model state.
#pragma once

#include "driver/file_units.h"

namespace zv {

struct Model {
    FileUnits units;
    double CPU_START = 0.0;
};

}  // namespace zv
