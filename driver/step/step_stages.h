// The stages of a time step that belong to other subsystems of the step:
// hydraulic elements, branch sources and sinks, hydrodynamics, the heat and
// constituent passes, layer and segment changes, balances and the dated
// outputs. Each is called by the time loop at its place in the pass; until
// its subsystem is built it leaves the model state as it is, so the model
// runs on still water.
#pragma once

namespace zv {

struct Model;

// Pass, before the step check (repeated with a rejected step).

// Outlet-structure flows over the layers, and pumps, pipes, spillways and
// gates as extra outlets, withdrawals, inflows and tributaries of the pass.
void hydraulic_elements_in_step(Model& m);
// Evaporation, precipitation, tributaries, distributed tributaries,
// withdrawals and the flows across internal heads.
void branch_sources_and_sinks(Model& m);
// Boundaries, density, wind stress, turbulence closure, momentum terms and
// the water-surface solution, then pressures, velocities and continuity.
void hydrodynamics(Model& m);

// Accepted step.

// Depths of the layers below the new water surface.
void layer_depths(Model& m);
// Surface heat exchange and temperature transport.
void heat_pass(Model& m);
// Kinetics, loads and transport of the active constituents.
void constituent_pass(Model& m);
// The surface layer and the upstream segments following the water: layers
// and segments added by a rising surface and given up by a falling one,
// then the re-linking of the downstream connections.
void layer_and_segment_changes(Model& m);
// Volume, energy and mass balances.
void balances(Model& m);

// Dated outputs, after the time advance.

// The waterbody's snapshot lists and, each when due, its snapshot,
// profile, spreadsheet, vector-plot, contour and kinetic-flux outputs.
void waterbody_dated_outputs(Model& m);
// Time series, daily temperatures and withdrawal outputs, each when due.
void run_dated_outputs(Model& m);
// The restart file, when switched on and due.
void restart_output(Model& m);

// Run end.

// The statistics block of the current waterbody in its snapshot file.
void run_statistics(Model& m);

}  // namespace zv
