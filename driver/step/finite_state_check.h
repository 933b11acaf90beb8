// The check that no output is written from a state that is not finite.
#pragma once

namespace zv {

struct Model;

// Scans the active cells of every branch (layers KT to the bottom layer of
// segments CUS to the branch's last) for a temperature, active
// constituent, computed derived constituent, epiphyton or sediment value
// that is not finite. On the first found, writes to "zv.err" the day, the
// quantity, its value, the cell and the iteration, and stops the run
// abnormally. The current indices are left as they were.
void require_finite_state(Model& m);

}  // namespace zv
