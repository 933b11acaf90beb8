// Initial-condition switches: for every waterbody, whether the initial field
// of temperature, sediment, each epiphyton group and each constituent is a
// uniform value or comes from the waterbody's vertical-profile or
// longitudinal-profile file, and so which of those files the start-up reads;
// with them the run-wide switches RESTART_IN and CONSTITUENTS_ON.
//
// An initial value v codes the field: v >= 0 uniform (also -0.0), exactly -1
// a vertical profile, below -1 a longitudinal profile, anything else (between
// -1 and 0, or not a number) none of the three. Sediment, an epiphyton group
// and a constituent take a profile only when their own switch word is
// "      ON"; temperature has no switch word.
#pragma once

#include "driver/core/text.h"

namespace zv {

struct Model;

// The three switches of one quantity.
struct InitialFieldSwitches {
    bool uniform = false;
    bool vertical = false;
    bool longitudinal = false;
};

// The switches of a value with no switch word (temperature).
InitialFieldSwitches initial_field_switches(double value);
// The switches of a value whose quantity has the switch word `word`.
InitialFieldSwitches initial_field_switches(const Text<8>& word, double value);

// Forms every switch from the control-file values. On a continued run the
// switches come out as on a fresh start, but no profile file is needed: the
// restart file supplies the state.
void form_initial_condition_switches(Model& m);

// The start-up step: forms the switches after "graph.npt" has been read and
// before the restart file (READ_RESTART_FILE) is read.
void INITIAL_CONDITION_SWITCHES(Model& m);

}  // namespace zv
