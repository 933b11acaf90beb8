// Initial values of the control file, the initial-condition switches and the vertical profiles.
// The comment of each array gives its shape (the counts of its dimensions,
// first index fastest, lower bound 1) and, in brackets, the other names by
// which the same item is known.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/core/text.h"

namespace zv {

struct InitialConditions {
    Array<double, 1> WB_INITIAL_TEMPERATURE;  // NWBODY: initial temperature code (R009)
    Array<double, 1> WB_INITIAL_ICE;  // NWBODY: initial ice thickness (R009)
    Array<bool, 1> WB_UNIFORM_TEMPERATURE;  // NWBODY: uniform initial temperature
    Array<bool, 1> WB_VERTICAL_TEMPERATURE;  // NWBODY: temperature from the vertical-profile file
    // NWBODY: temperature from the longitudinal-profile file
    Array<bool, 1> WB_LONGITUDINAL_TEMPERATURE;
    Array<bool, 1> WB_VERTICAL_FILE_NEEDED;  // NWBODY: the vertical-profile file is read
    Array<bool, 1> WB_LONGITUDINAL_FILE_NEEDED;  // NWBODY: the longitudinal-profile file is read
    Array<double, 1> SED_INITIAL;  // NWBODY: initial sediment code (R169) [also SED_INITIAL_VALUE]
    Array<bool, 1> SED_UNIFORM;  // NWBODY: uniform initial sediment
    Array<bool, 1> SED_VERTICAL;  // NWBODY: sediment from the vertical-profile file
    Array<bool, 1> SED_LONGITUDINAL;  // NWBODY: sediment from the longitudinal-profile file
    // NWBODY x NEPDIM: initial epiphyton code (R145, R146) [also EPI_INITIAL_VALUE]
    Array<double, 2> EPI_INITIAL;
    Array<bool, 2> EPI_UNIFORM;  // NWBODY x NEPDIM: uniform initial epiphyton
    Array<bool, 2> EPI_VERTICAL;  // NWBODY x NEPDIM: epiphyton from the vertical-profile file
    // NWBODY x NEPDIM: epiphyton from the longitudinal-profile file
    Array<bool, 2> EPI_LONGITUDINAL;
    // NCONSTITUENT x NWBODY: initial concentration code (R123) [also CONST_INITIAL_CONC]
    Array<double, 2> CONST_INITIAL;
    Array<bool, 2> CONST_UNIFORM;  // NCONSTITUENT x NWBODY: uniform initial concentration
    // NCONSTITUENT x NWBODY: concentration from the vertical-profile file
    Array<bool, 2> CONST_VERTICAL;
    // NCONSTITUENT x NWBODY: concentration from the longitudinal-profile file
    Array<bool, 2> CONST_LONGITUDINAL;
    // NLAYER x NWBODY: temperatures of the vertical-profile file
    Array<double, 2> WB_VERTICAL_PROFILE;
    // NLAYER x NWBODY: sediment of the vertical-profile file
    Array<double, 2> SED_VERTICAL_PROFILE;
    // NLAYER x NCONSTITUENT x NWBODY: concentrations of the vertical-profile file
    Array<double, 3> CONST_VERTICAL_PROFILE;
    // NLAYER x NWBODY x NEPIPHYTON: epiphyton of the vertical-profile file
    Array<double, 3> EPI_VERTICAL_PROFILE;
};

}  // namespace zv
