// The model clock at the start of a run and the schedules of the dated
// outputs: the start values, the date lists with their tails, and the one
// due rule by which every dated output decides, after each accepted step,
// whether it is written.
#pragma once

#include <cstdint>

#include "driver/core/array.h"

namespace zv {

struct Model;

// The ten dated outputs: seven per waterbody, three for the whole run.
enum class DatedOutput {
    Snapshot,
    Screen,
    Profile,
    Spreadsheet,
    Vector,
    Contour,
    Flux,
    TimeSeries,
    WithdrawalOut,
    Restart,
};

// Start time and output schedules, run once after the branch slope terms.
// Fresh run: JDAY, DAY_COUNT, ELAPSED_SEC, WB_ELAPSED_SEC, NIT, NV, DLT,
// STEP_USED, MINDLT and every date index from the start day and the first
// step interval; dates before the start day are raised to it (not those of
// the withdrawal outputs); every NEXT is the first date of its list.
// Continued run: the clock, the step values and nine schedules stay as the
// restart file gave them (their indices are checked); the withdrawal-output
// schedule, which the restart file does not carry, is brought to JDAY as if
// it had been running. Every run: each date-list entry past its count,
// STEP_DATE included, becomes END_DAY + 1.0.
void start_time_and_schedules(Model& m);

// The due rule. With `on` false nothing is due and nothing changes.
// Otherwise the output is due when jday >= next or jday >= the date after
// dates(idx); on reaching that date idx moves on by one and next restarts
// from it; in every due case next grows by freq(idx). The entry after the
// last of a full list counts as end_day + 1.0, and a list index never moves
// past the list.
bool output_due(bool on, const View<const double, 1>& dates, const View<const double, 1>& freq,
                double& next, std::int32_t& idx, double jday, double end_day);

// The due rule for one output of the model at its JDAY: `w` is the
// waterbody of a per-waterbody output and is ignored for the other three.
bool output_due(Model& m, DatedOutput output, std::int32_t w = 0);

// Whether any dated output file (every output but the console line) falls
// due at JDAY, by the due rule, without moving a schedule.
bool file_output_due(const Model& m);

}  // namespace zv
