#include "driver/step/step_stages.h"

#include "driver/outputs/profile_files.h"
#include "driver/outputs/restart_file.h"
#include "driver/outputs/run_statistics.h"
#include "driver/outputs/snapshot_file.h"
#include "driver/outputs/timeseries_files.h"
#include "driver/state/branch_sweep.h"
#include "driver/step/balances.h"
#include "driver/step/constituent_pass.h"
#include "driver/step/heat_pass.h"
#include "driver/step/hydraulic_elements/element_families.h"
#include "driver/step/hydraulic_elements/outlet_structures.h"
#include "driver/step/hydrodynamics/boundaries.h"
#include "driver/step/hydrodynamics/momentum.h"
#include "driver/step/hydrodynamics/surface_solution.h"
#include "driver/step/hydrodynamics/turbulence.h"
#include "driver/step/hydrodynamics/velocities.h"
#include "driver/step/layer_changes.h"
#include "driver/step/sources_and_sinks.h"

namespace zv {

// layer_depths, the first stage of an accepted step, is built with the
// velocities (driver/step/hydrodynamics/velocities.cpp).

// The outlet structures of every branch, then the reset of the points the
// elements append for one pass, then the elements themselves.
void hydraulic_elements_in_step(Model& m) {
    outlet_structures(m);
    reset_element_points(m);
    element_family_points(m);
}

// Temperature one step forward: the heat sources of every waterbody, then
// the transport of temperature branch by branch.
void heat_pass(Model& m) { heat_pass_of_step(m); }

// Every active constituent one step forward: kinetics, loads, fluxes,
// transport, derived constituents.
void constituent_pass(Model& m) { constituent_pass_of_step(m); }

// The volume, energy and mass balances of every waterbody under its
// switches, and the volume warning of the run.
void balances(Model& m) { volume_energy_mass_balances(m); }

// Waterbody by waterbody: the decision, the layers and segments added, then
// those given up, before the next waterbody; after the last, the re-linking
// of the downstream connections.
void layer_and_segment_changes(Model& m) {
    layer_changes_of_waterbodies(m);
    relink_downstream_connections(m);
}

// Evaporation, precipitation, inflow points, distributed tributaries,
// withdrawals and internal-head volumes, branch by branch into
// CELL_SOURCE_FLOW; then the lateral inflow of every cell from the inflow
// points, for the shear of lateral inflows.
void branch_sources_and_sinks(Model& m) {
    for_each_branch(m, [&](std::int32_t, std::int32_t) { sources_and_sinks_of_branch(m); });
    lateral_inflow_of_cells(m);
}

// Two sweeps over the branches. The first forms, branch by branch, the
// boundary cells, densities, wind stress, turbulence closure, momentum terms
// and the face sums of the surface system; the second solves each branch's
// water surface and then its pressures, velocities and continuity, so that
// a branch linked to one earlier in the sweep sees that branch's new values.
void hydrodynamics(Model& m) {
    for_each_branch(m, [&](std::int32_t, std::int32_t) {
        boundaries_density_wind(m);
        turbulence_closure(m);
        momentum_terms(m);
        surface_face_sums(m);
    });
    for_each_branch(m, [&](std::int32_t, std::int32_t) {
        surface_solution(m);
        pressure_and_velocities(m);
    });
}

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
