// The time loop: one pass per time step until the end day has been reached.
// A pass reads the inputs that have come due, caps the step at the next
// input record, places the boundary flows and solves the hydrodynamics, then
// checks every active cell against the stability limit. A step that fails
// is undone (the hydrodynamic state of the last accepted step is put back)
// and repeated with a shorter step from the clearing of the per-pass flows
// onward; an accepted step goes on to the heat and constituent passes, the
// layer changes, the balances, the end-of-step update and the outputs.
#pragma once

#include "driver/step/stability_check.h"

namespace zv {

struct Model;

// The step interval in force at the head of a pass. The decision, the
// restore and the time advance of the pass use these values even where the
// interval index moves on during the pass.
struct PassInterval {
    double fraction = 0.0;  // STEP_FRACTION of the interval
    double step_max = 0.0;  // STEP_MAX of the interval
};

// The interval values of the current DLT_DATE_INDEX. A safety fraction
// outside (0, 1], a largest step that is not above 0 or a smallest step
// below 0 ends the run with a message naming the control record: with them
// the step could never settle or model time could stand still.
PassInterval remember_interval(const Model& m);

// Shortens DLT so that the step ends one second after the next input record
// at the latest; sets DLT_TAKEN, and STEP_USED unless the cap set the step.
void cap_step_at_next_input(Model& m);

// Sets to zero the accumulators that every pass builds anew: the structure
// inflow of each branch and the lateral inflow and junction momentum of
// each cell.
void clear_pass_accumulators(Model& m);

// Puts back the hydrodynamic state of the last accepted step for the repeat
// of a rejected one, clears the per-step sources and friction, resets
// STEP_LIMIT and counts the rejection in NV.
void restore_rejected_step(Model& m, const PassInterval& interval);

// Every dated output that is due after the time advance: per waterbody its
// outputs and the console progress line, then the run-wide outputs.
void dated_outputs(Model& m);

// One attempt at the step, from the re-entry point to the step check: the
// per-pass accumulators cleared, the hydraulic elements, the branch sources
// and sinks and the hydrodynamics.
void step_attempt(Model& m);
using StepAttempt = void (*)(Model&);

// One pass of the loop after the inputs of the step have been read and
// interpolated: the step cap, the step with its repeats, the end-of-step
// update and time advance, the dated outputs and the restart file. The
// attempt is step_attempt; the tests of the step control pass one of their
// own that leaves a flow field of theirs in place.
void step_after_inputs(Model& m, StepAttempt attempt = step_attempt);

// The parts of a pass, in their order, for code that looks at the model
// between them:
// the inputs that have come due, read and interpolated;
void inputs_of_step(Model& m);
// the step cap and the step with its repeats until the step check accepts
// one, returning the interval of the pass;
PassInterval accepted_step(Model& m, StepAttempt attempt = step_attempt);
// then layer_depths, heat_pass, constituent_pass, layer_and_segment_changes
// and balances (step_stages.h); and last the end-of-step update, the time
// advance, the dated outputs and the restart file.
void finish_step(Model& m, const PassInterval& interval);

// One pass of the loop: the inputs that have come due, then one accepted
// time step with its outputs.
void time_step(Model& m);

// Runs passes until the step just taken has reached the end day.
void time_loop(Model& m);

}  // namespace zv
