// The stability check of an attempted step and the decision that follows
// it: every active cell's stable step against the step taken, then the step
// accepted or shortened for a repeat.
#pragma once

namespace zv {

struct Model;

// The stability check of every active cell, waterbody by waterbody and
// branch by branch. Lowers STEP_LIMIT to the smallest stable step found and
// keeps the limiting cell (KLOC, ILOC), the cell of a step below MINDLT
// (KMIN, IMIN) and the limiting counts. A negative surface-layer thickness
// ends the check: above the minimum step it is reported to the warning file
// and STEP_LIMIT becomes half the step; at the minimum step the run ends with
// the unstable-surface report. A surface thickness or a stable step that is
// not a finite number ends the run with that report at once, whatever the
// step: the state is lost and no shorter step brings it back.
void stability_check(Model& m, double fraction);

// The decision after the check: true when the step is accepted. A rejected
// step gets its shorter DLT here (STEP_LIMIT x fraction, at least STEP_MIN,
// with a warning when the stable step fell to the minimum).
bool accept_step(Model& m, double fraction);

}  // namespace zv
