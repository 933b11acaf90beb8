/*
 * Opens the control file, which must already exist, on unit 10.
 */
#include "driver/startup.h"

#include "driver/model.h"

namespace zv {

namespace {
constexpr int kControlUnit = 10;
}

void start_up(Model& m) {
    m.units.open(kControlUnit, "zv_con.npt", OpenStatus::Old);
}

}  // namespace zv
