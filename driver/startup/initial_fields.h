// The first state of the model and the preparation of the first time step:
// the start values of the stepping, the initial fields (uniform, from the
// vertical-profile file or from the longitudinal-profile file of each
// waterbody), the densities, the first restore copies, the calendar date
// and the opening of the time-varying input files.
//
// An initial value v of the control file gives a uniform field when v >= 0,
// a vertical profile when v is exactly -1, a longitudinal profile when
// v < -1, and nothing (the field keeps its zero) when -1 < v < 0.
#pragma once

namespace zv {

struct Model;

// Right after the start time and output schedules: NEXT_INPUT_DAY = JDAY
// (the first step advances the inputs), NEXT_WHOLE_DAY = DAY_COUNT + 1 and
// STEP_LIMIT = STEP_MAX / STEP_FRACTION of the current step interval.
void set_stepping_start_values(Model& m);

// After the grid geometry and the transport weights: per waterbody, reads
// the profile files that the initial-condition switches ask for and, on a
// fresh run, fills temperature, constituents, epiphyton, sediment, ice,
// eddy viscosity and the start values of the energy and mass accounts; on
// every run forms the suspended-solids total, the density and the
// horizontal diffusivity of the faces.
void INITIAL_PROFILES(Model& m);

// Last step before the output files: the first restore copies of a
// rejected step, the calendar date of the start day, then OPEN_INPUT_SERIES.
void SAVE_STATE_AND_OPEN_INPUTS(Model& m);

}  // namespace zv
