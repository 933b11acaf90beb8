// End of an accepted step: the new state becomes the state of the next step
// (per-step sources cleared, restore copies taken, new surface geometry,
// surface elevations and concentrations moved into place, internal-head
// exchange turned into amounts of the step), then model time moves on (step
// count, model day, next step, step interval, day counter and calendar date,
// kinetics flag).
#pragma once

#include <algorithm>

#include "driver/core/array.h"

namespace zv {

struct Model;

// Copies a whole array into another of the same shape.
template <class T, int R>
void copy_whole_array(const View<T, R>& to, const View<T, R>& from) {
    std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
}

// The end-of-step update, before the time advance.
void end_of_step_update(Model& m);

// The time advance. `fraction` is the safety fraction of the step interval
// that was in force at the head of the pass.
void time_advance(Model& m, double fraction);

}  // namespace zv
