// End of an accepted step: the new state becomes the state of the next step
// (per-step sources cleared, restore copies taken, new surface geometry,
// surface elevations and concentrations moved into place, internal-head
// exchange turned into amounts of the step), then model time moves on (step
// count, model day, next step, step interval, day counter and calendar date,
// kinetics flag).
#pragma once

namespace zv {

struct Model;

// The end-of-step update, before the time advance.
void end_of_step_update(Model& m);

// The time advance. `fraction` is the safety fraction of the step interval
// that was in force at the head of the pass.
void time_advance(Model& m, double fraction);

}  // namespace zv
