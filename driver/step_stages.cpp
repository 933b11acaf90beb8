#include "driver/step_stages.h"

namespace zv {

// Not built yet: each stage leaves the state as it is.
void hydraulic_elements_in_step(Model&) {}
void branch_sources_and_sinks(Model&) {}
void hydrodynamics(Model&) {}
void layer_depths(Model&) {}
void heat_pass(Model&) {}
void constituent_pass(Model&) {}
void layer_and_segment_addition(Model&) {}
void layer_and_segment_subtraction(Model&) {}
void balances(Model&) {}
void waterbody_dated_outputs(Model&) {}
void run_dated_outputs(Model&) {}
void restart_output(Model&) {}
void run_statistics(Model&) {}

}  // namespace zv
