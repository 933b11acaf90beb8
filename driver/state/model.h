// The model object: owner of all model state. Every array is allocated once
// at start-up (driver/state/storage.h) and lives until the end of the run; the
// subsystems read and write it directly.
//
// Where the state lives:
//   dim   dimension and derived counts           idx   constituent index chain
//   run   model time, step control, current indices, restart names, run flags
//   cal   calendar date of the model day
//   grid  waterbody, branch, segment, layer and cell geometry
//   hyd   hydrodynamic block and its views, water surface, restore copies,
//         wind, turbulence, momentum, internal and external head faces
//   bnd   meteorology, inflows, outflows, tributaries and withdrawals (inflow
//         and outflow points), precipitation, heads, input file names
//   heat  temperature T2, heat sources, surface exchange, shading, sun, ice
//   con   constituent blocks and views, names, active list, derived
//         constituents, kinetic fluxes, group rates and limits, pools
//   kin   kinetic coefficients of the control file
//   init  initial values, initial-condition switches, vertical profiles
//   opt   option words and the switches made from them
//   out   output file names, unit numbers, schedules, print selections,
//         the text grids of the listings
//   elem  outlet structures, internal weirs, pipes, spillways, gates, pumps
//   bal   volume, energy and mass balances
//   trans the four transport pointers
//   transport, kinetics, head_interface, culvert_solver, culvert, inputs:
//         private storage of the services (driver/state/service_storage_*.h),
//         allocated by the entries of each service in its own folder
//   heat_exchange  values the surface heat exchange keeps between calls
//
// An item that is also known by a second name has that name in its member
// comment ("[also OTHER]").
//
// Two names that stand for two different items: HORIZ_DIFFUSIVITY (opt) is
// the coefficient of each waterbody, HORIZ_DIFFUSIVITY_FACE (hyd) the field
// of each face; UP_HEAD_FLOW and DOWN_HEAD_FLOW (hyd) are the driver's flows
// per layer and branch, UP_HEAD_LINKED_FLOW and DOWN_HEAD_LINKED_FLOW
// (head_interface) the flows per layer and segment of the head interface.
#pragma once

#include "driver/core/array.h"
#include "driver/core/file_units.h"
#include "driver/state/model_balances.h"
#include "driver/state/model_boundaries.h"
#include "driver/state/model_calendar.h"
#include "driver/state/model_constants.h"
#include "driver/state/model_constituents.h"
#include "driver/state/model_counts.h"
#include "driver/state/model_elements.h"
#include "driver/state/model_grid.h"
#include "driver/state/model_heat.h"
#include "driver/state/model_hydro.h"
#include "driver/state/model_initial.h"
#include "driver/state/model_kinetics.h"
#include "driver/state/model_options.h"
#include "driver/state/model_outputs.h"
#include "driver/state/model_run.h"
#include "driver/state/service_storage_culvert.h"
#include "driver/state/service_storage_head_interface.h"
#include "driver/state/service_storage_heat_exchange.h"
#include "driver/state/service_storage_input_series.h"
#include "driver/state/service_storage_kinetics.h"
#include "driver/state/service_storage_transport.h"

namespace zv {

// The quantity being transported and its sources, pointed at the arrays of
// the heat pass or of one constituent before the transport runs
// (driver/state/views.h). They have no target before the first heat pass.
struct TransportPointers {
    View<double, 2> TRANS_Q;       // field at the start of the step; read
    View<double, 2> TRANS_Q_NEW;   // field at the end of the step; written
    View<double, 2> TRANS_RATE;    // per-volume rates [also TRANS_AUX1]
    View<double, 2> TRANS_SOURCE;  // per-cell sources [also TRANS_AUX2]
};

struct Model {
    FileUnits units;
    double CPU_START = 0.0;  // process CPU seconds at start-up

    Dimensions dim;
    ConstituentIndex idx;
    RunControl run;
    CalendarState cal;
    Grid grid;
    Hydrodynamics hyd;
    Boundaries bnd;
    HeatExchange heat;
    Constituents con;
    KineticCoefficients kin;
    InitialConditions init;
    Options opt;
    Outputs out;
    HydraulicElements elem;
    Balances bal;
    TransportPointers trans;

    TransportStorage transport;
    KineticsStorage kinetics;
    HeadInterfaceStorage head_interface;
    CulvertSolverStorage culvert_solver;
    CulvertArrays culvert;
    InputSeriesStorage inputs;  // time-varying inputs (inputs/input_series.h)
    HeatExchangeState heat_exchange;  // kept values of the surface heat exchange
};

}  // namespace zv
