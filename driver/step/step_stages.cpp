#include "driver/step/step_stages.h"

#include "driver/outputs/profile_files.h"
#include "driver/outputs/restart_file.h"
#include "driver/outputs/run_statistics.h"
#include "driver/outputs/snapshot_file.h"
#include "driver/outputs/timeseries_files.h"

namespace zv {

// layer_depths, the first stage of an accepted step, is built with the
// velocities (driver/step/hydrodynamics/velocities.cpp).

// Not built yet: each of these stages leaves the state as it is.
void hydraulic_elements_in_step(Model&) {}
void branch_sources_and_sinks(Model&) {}
void hydrodynamics(Model&) {}
void heat_pass(Model&) {}
void constituent_pass(Model&) {}
void layer_and_segment_addition(Model&) {}
void layer_and_segment_subtraction(Model&) {}
void balances(Model&) {}

// The snapshot comes first of the waterbody's dated outputs, then the
// profile, spreadsheet, vector-plot, contour and flux files.
void waterbody_dated_outputs(Model& m) {
    snapshot_output_step(m);
    waterbody_file_outputs(m);
}

// Time series, daily temperatures and withdrawal outputs, each when due.
void run_dated_outputs(Model& m) { run_wide_outputs(m); }

// The restart file, when switched on and due.
void restart_output(Model& m) { WRITE_RESTART_FILE(m); }

void run_statistics(Model& m) { write_run_statistics(m); }

}  // namespace zv
