/*
 * Runs the model clock step by step, repeating each step until the step check accepts it. Control
 * passes from time_loop through time_step to step_after_inputs, and the repeat loop sits in
 * accepted_step, so inputs are read and interpolated once per pass however often the step is
 * retried. State is shared through Model, mostly its run part, while the interval values travel
 * separately as a PassInterval from accepted_step to finish_step. The stages after acceptance rely
 * on the flow field that the accepted attempt left behind.
 */
#include "driver/step/time_loop.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "driver/core/fatal.h"
#include "driver/outputs/daily_temperatures.h"
#include "driver/outputs/output_schedules.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"
#include "driver/step/finite_state_check.h"
#include "driver/step/saved_state.h"
#include "driver/step/step_stages.h"
#include "driver/step/time_advance.h"
#include "inputs/input_series.h"
#include "output_pages/console_line.h"

namespace zv {

namespace {

// A value in a diagnostic: the shortest text that reads back to it.
std::string number_text(double x) {
    // The shortest form of a double needs at most 24 characters, so 32 leave room and the error
    // code of to_chars need not be read.
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
    return std::string(buf, end);
}

// A step that cannot move model time on (zero, negative, not a number or
// below the resolution of the clock) would repeat for ever.
void require_advancing_step(const Model& m) {
    const RunControl& r = m.run;
    // Testing the sum rather than DLT > 0 also catches a positive step lost in rounding: at 1e9 s
    // elapsed, a step of 1e-8 s leaves the double unchanged. A NaN compares false and so reaches
    // fatal as well.
    if (r.ELAPSED_SEC + r.DLT > r.ELAPSED_SEC) return;
    fatal("time step DLT = " + number_text(r.DLT) + " s on day " + number_text(r.JDAY) +
          " does not advance the model time; control file zv_con.npt, record R002, gives the smallest step "
          "STEP_MIN = " +
          number_text(r.STEP_MIN) + " s, which must be above 0");
}

}  // namespace

PassInterval remember_interval(const Model& m) {
    const RunControl& r = m.run;
    const std::int32_t i = r.DLT_DATE_INDEX;
    // The index is tested before it subscripts the one-based interval lists below.
    if (i < 1 || i > static_cast<std::int32_t>(r.STEP_MAX.size()))
        fatal("step interval index DLT_DATE_INDEX = " + std::to_string(i) + " lies outside the step lists (1 to " +
              std::to_string(r.STEP_MAX.size()) + ")");
    const PassInterval interval{r.STEP_FRACTION(i), r.STEP_MAX(i)};
    // The negated form makes a NaN fraction fail too. Later code divides by this value, so 0 must
    // not pass.
    if (!(interval.fraction > 0.0 && interval.fraction <= 1.0))
        fatal("control file zv_con.npt, record R005: the safety fraction STEP_FRACTION of step interval " +
              std::to_string(i) + " is " + number_text(interval.fraction) + "; it must lie above 0 and at most 1");
    if (!(interval.step_max > 0.0 && std::isfinite(interval.step_max)))
        fatal("control file zv_con.npt, record R004: the largest step STEP_MAX of step interval " +
              std::to_string(i) + " is " + number_text(interval.step_max) + " s; it must be above 0");
    if (!(r.STEP_MIN >= 0.0 && std::isfinite(r.STEP_MIN)))
        fatal("control file zv_con.npt, record R002: the smallest step STEP_MIN is " + number_text(r.STEP_MIN) +
              " s; it must be 0 or more");
    return interval;
}

void cap_step_at_next_input(Model& m) {
    RunControl& r = m.run;
    // A record 0.25 days ahead gives 0.25 * 86400 + 1 = 21601 s. The extra second carries the
    // clock past the record despite rounding, and keeps the bound at 1 s when the record falls
    // exactly on JDAY.
    const double bound = (r.NEXT_INPUT_DAY - r.JDAY) * SECONDS_PER_DAY + 1.0;
    r.DLT = std::min(r.DLT, bound);
    r.DLT_TAKEN = r.DLT;
    // A step cut short by an input date is not recorded, so STEP_USED keeps its earlier value. A
    // DLT that happens to equal the bound counts as capped.
    if (r.DLT != bound) r.STEP_USED = r.DLT;
}

void clear_pass_accumulators(Model& m) {
    m.bnd.BR_STRUCTURE_INFLOW.fill(0.0);
    m.bnd.BR_STRUCTURE_INFLOW_T.fill(0.0);
    m.bnd.BR_STRUCTURE_INFLOW_C.fill(0.0);
    m.hyd.JUNCTION_SIDE_FLOW.fill(0.0);
    m.hyd.JUNCTION_MOMENTUM.fill(0.0);
}

void restore_rejected_step(Model& m, const PassInterval& interval) {
    RunControl& r = m.run;
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;

    restore_step_state(m, SavedPart::FlowField);
    h.CELL_SOURCE_FLOW.fill(0.0);
    h.FRICTION_TERM.fill(0.0);
    restore_step_state(m, SavedPart::SurfaceLayer);
    // DLT must already hold the shorter step of the repeat, since no assignment in this function
    // shortens it.
    r.STEP_USED = r.DLT;
    for (std::int32_t i = 1; i <= m.dim.NSEGMENT; ++i) g.SURFACE_VOLUME(i) = g.SURFACE_AREA(i) * g.SEG_LENGTH(i);
    restore_step_state(m, SavedPart::SurfaceFaces);
    // Dividing by the fraction makes fraction times limit give the largest step again: 3600 s and
    // 0.9 give 4000 s, and 0.9 * 4000 = 3600.
    r.STEP_LIMIT = interval.step_max / interval.fraction;
    if (m.opt.PIPES_ON) restore_culvert_state(m);
    r.NV += 1;
}

void dated_outputs(Model& m) {
    open_daily_files_after_first_step(m);
    // KT is set for every waterbody, not only for the console line: no
    // output of the pass reads it, and the next step check sets it anew.
    for_each_waterbody(m, [&](std::int32_t jw) {
        waterbody_dated_outputs(m);
        if (output_due(m, DatedOutput::Screen, jw)) SCREEN_PROGRESS_LINE(m);
    });
    run_dated_outputs(m);
}

void step_attempt(Model& m) {
    // Clearing belongs to the attempt, so a repeat does not add its flows to those of the rejected
    // try.
    clear_pass_accumulators(m);
    hydraulic_elements_in_step(m);
    branch_sources_and_sinks(m);
    hydrodynamics(m);
}

PassInterval accepted_step(Model& m, StepAttempt attempt) {
    cap_step_at_next_input(m);
    const PassInterval interval = remember_interval(m);

    // Re-entry point of a rejected step.
    for (;;) {
        // Tested before every repeat, because a rejection can shorten DLT until the clock no
        // longer registers it.
        require_advancing_step(m);
        attempt(m);
        stability_check(m, interval.fraction);
        if (accept_step(m, interval.fraction)) break;
        restore_rejected_step(m, interval);
    }
    return interval;
}

void finish_step(Model& m, const PassInterval& interval) {
    end_of_step_update(m);
    // The outputs below are due by the new model time, so the advance has to come before them.
    time_advance(m, interval.fraction);
    // No output file is written from a state that is not finite.
    if (m.run.RUN_FINISHED || file_output_due(m)) require_finite_state(m);

    dated_outputs(m);
    restart_output(m);
}

void step_after_inputs(Model& m, StepAttempt attempt) {
    const PassInterval interval = accepted_step(m, attempt);

    layer_depths(m);
    heat_pass(m);
    constituent_pass(m);
    layer_and_segment_changes(m);
    balances(m);

    finish_step(m, interval);
}

void inputs_of_step(Model& m) {
    RunControl& r = m.run;
    // A step that ended on the cap lies one second past the record, which makes this test true on
    // the next pass.
    if (r.JDAY >= r.NEXT_INPUT_DAY) ADVANCE_INPUT_SERIES(m, r.NEXT_INPUT_DAY);
    INTERPOLATE_INPUT_SERIES(m);
}

void time_step(Model& m) {
    inputs_of_step(m);
    step_after_inputs(m);
}

void time_loop(Model& m) {
    while (!m.run.RUN_FINISHED) time_step(m);
}

}  // namespace zv
