#include "driver/step/hydraulic_elements/element_families.h"

namespace zv {

// The families come after the reset of the points of the pass; until they are
// built the pass has only the control file's structures, withdrawals and
// tributaries.
void element_family_points(Model&) {}

}  // namespace zv
