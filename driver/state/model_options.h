// Option words of the control file and the switches derived from them.
// The comment of each array gives its shape (the counts of its dimensions,
// first index fastest, lower bound 1) and, in brackets, the other names by
// which the same item is known.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/core/text.h"

namespace zv {

struct Options {
    // Per-waterbody words
    Array<Text<8>, 1> STEP_LIMIT_DIFFUSION_WORD;  // NWBODY: R006 word 1
    Array<Text<8>, 1> STEP_LIMIT_WAVE_WORD;  // NWBODY: R006 word 2
    Array<Text<8>, 1> WB_WATER_TYPE;  // NWBODY: "   FRESH" or "    SALT" (R009)
    Array<Text<8>, 1> VOLUME_BALANCE_WORD;  // NWBODY: R010 word 1
    Array<Text<8>, 1> ENERGY_BALANCE_WORD;  // NWBODY: R010 word 2
    Array<Text<8>, 1> MASS_BALANCE_WORD;  // NWBODY: R010 word 3
    Array<Text<8>, 1> SS_DENSITY_WORD;  // NWBODY: R010 word 4
    Array<Text<8>, 1> EVAPORATION_WORD;  // NWBODY: R010 word 5
    Array<Text<8>, 1> PRECIPITATION_WORD;  // NWBODY: R010 word 6
    Array<Text<8>, 1> SERIES_OFF_WORD_1;  // NWBODY: R011 word 1
    Array<Text<8>, 1> SERIES_OFF_WORD_2;  // NWBODY: R011 word 2
    Array<Text<8>, 1> SERIES_OFF_WORD_3;  // NWBODY: R011 word 3
    Array<Text<8>, 1> HEAT_OFF_WORD;  // NWBODY: R011 word 4
    Array<Text<8>, 1> HEAT_EXCHANGE_WORD;  // NWBODY: R013 word 1
    Array<Text<8>, 1> RADIATION_WORD;  // NWBODY: R013 word 2
    Array<Text<8>, 1> WIND_FUNCTION_WORD;  // NWBODY: R013 word 3
    Array<Text<8>, 1> MET_INTERPOLATE_WORD;  // NWBODY: R013 word 4
    Array<Text<8>, 1> R013_WORD_5;  // NWBODY: R013 word 5
    Array<Text<8>, 1> ICE_WORD;  // NWBODY: R014 word 1
    Array<Text<8>, 1> ICE_DETAIL_WORD;  // NWBODY: R014 word 2
    Array<Text<8>, 1> TRANSPORT_WORD;  // NWBODY: R015
    Array<Text<8>, 1> FRICTION_WORD;  // NWBODY: R016
    Array<Text<8>, 1> CLOSURE_WORD;  // NWBODY: R017 word 1
    Array<Text<8>, 1> IMPLICIT_WORD;  // NWBODY: R017 word 2
    Array<Text<8>, 1> SNAPSHOT_WORD;  // NWBODY: R063
    Array<Text<8>, 1> SCREEN_WORD;  // NWBODY: R070
    Array<Text<8>, 1> PROFILE_WORD;  // NWBODY: R075
    Array<Text<8>, 1> SPREADSHEET_WORD;  // NWBODY: R082
    Array<Text<8>, 1> VECTOR_WORD;  // NWBODY: R089
    Array<Text<8>, 1> CONTOUR_WORD;  // NWBODY: R094
    Array<Text<8>, 1> FLUX_WORD;  // NWBODY: R099
    Array<Text<8>, 1> WB_SERIES_WORD;  // NWBODY: R134 word 1
    Array<Text<8>, 1> WB_SERIES_INTERPOLATE_WORD;  // NWBODY: R134 word 2
    Array<Text<8>, 1> SEDIMENT_WORD;  // NWBODY: R169 word 1 [also SED_ACTIVE_SWITCH]
    Array<Text<8>, 1> SEDIMENT_OUTPUT_WORD;  // NWBODY: R169 word 2

    // Per-waterbody coefficients of the option records
    Array<double, 1> TRANSPORT_THETA;  // NWBODY: implicit weight of vertical advection (R015)
    Array<double, 1> HORIZ_EDDY_VISCOSITY;  // NWBODY: horizontal momentum diffusion (R016)
    // NWBODY: horizontal diffusion of heat and constituents (R016)
    Array<double, 1> HORIZ_DIFFUSIVITY;
    Array<double, 1> LATERAL_SHEAR_FACTOR;  // NWBODY: friction factor of lateral inflows (R016)
    Array<double, 1> CLOSURE_COEFFICIENT;  // NWBODY: coefficient of the turbulence closure (R017)

    // Per-waterbody switches
    Array<bool, 1> STEP_DIFFUSION_TERMS_ON;  // NWBODY: diffusion terms in the step limit
    Array<bool, 1> STEP_WAVE_TERM_ON;  // NWBODY: internal-wave term in the step limit
    Array<bool, 1> VOLUME_BALANCE_ON;  // NWBODY: volume balance
    Array<bool, 1> ENERGY_BALANCE_ON;  // NWBODY: energy balance
    Array<bool, 1> MASS_BALANCE_ON;  // NWBODY: mass balance
    Array<bool, 1> BRANCH_INFLOW_BY_DENSITY;  // NWBODY: branch inflows placed by density
    Array<bool, 1> EVAPORATION_ON;  // NWBODY: evaporation
    Array<bool, 1> PRECIPITATION_ON;  // NWBODY: precipitation
    Array<bool, 1> WIND_OFF;  // NWBODY: wind zeroed [also INPUT_WB_6]
    Array<bool, 1> INFLOW_OFF;  // NWBODY: inflows zeroed [also INPUT_WB_5]
    Array<bool, 1> OUTFLOW_OFF;  // NWBODY: outflows zeroed [also INPUT_WB_4]
    Array<bool, 1> HEAT_EXCHANGE_OFF;  // NWBODY: no surface heat exchange [also INPUT_WB_3]
    // NWBODY: term-by-term surface heat exchange [also TERM_BY_TERM]
    Array<bool, 1> HEAT_TERM_BY_TERM;
    Array<bool, 1> SRO_GIVEN;  // NWBODY: the meteorology gives short-wave radiation
    // NWBODY: the built-in evaporation wind function [also HEAT_WB_1]
    Array<bool, 1> WIND_FUNCTION_ON;
    // NWBODY: the meteorology is interpolated [also INPUT_WB_2]
    Array<bool, 1> MET_INTERPOLATION_ON;
    Array<bool, 1> WIND_CORRECTION_ON;  // NWBODY: corrected wind in the wind stress
    Array<bool, 1> ICE_ON;  // NWBODY: the ice computation is on [also PRINT_WB_1]
    Array<bool, 1> ICE_DETAIL;  // NWBODY: detailed ice model
    Array<bool, 1> UPWIND_ON;  // NWBODY: first-order upwind transport
    Array<bool, 1> ULTIMATE_ON;  // NWBODY: third-order transport with the limiter
    Array<bool, 1> MANNING_FRICTION;  // NWBODY: Manning bottom friction
    Array<bool, 1> VERTICAL_IMPLICIT;  // NWBODY: implicit vertical terms
    Array<bool, 1> FRESH_WATER;  // NWBODY: density with the dissolved-solids term
    Array<bool, 1> SALT_WATER;  // NWBODY: density with the salinity term
    Array<bool, 1> SEDIMENT_ON;  // NWBODY: the sediment compartment is computed
    // NWBODY: inorganic carbon and pH are computed [also CARBONATE_ON]
    Array<bool, 1> PH_CARBONATE_ON;
    Array<bool, 1> WB_SERIES_ON;  // NWBODY: the coefficient series file is read
    // NWBODY: the coefficient series is interpolated [also INPUT_WB_1]
    Array<bool, 1> WB_SERIES_INTERPOLATION_ON;
    Array<bool, 1> SNAPSHOT_ON;  // NWBODY: snapshot file
    Array<bool, 1> SCREEN_ON;  // NWBODY: console line
    Array<bool, 1> PROFILE_ON;  // NWBODY: profile file
    Array<bool, 1> SPREADSHEET_ON;  // NWBODY: spreadsheet file
    Array<bool, 1> VECTOR_ON;  // NWBODY: vector-plot file
    Array<bool, 1> CONTOUR_ON;  // NWBODY: contour file
    Array<bool, 1> FLUX_ON;  // NWBODY: kinetic-flux file
    Array<bool, 1> FLUX_ASCII;  // NWBODY: kinetic fluxes as text
    Array<bool, 1> FLUX_BINARY;  // NWBODY: kinetic fluxes as binary records
    Array<bool, 1> FLUX_ACCUMULATION_ON;  // NWBODY: kinetic fluxes are accumulated
    Array<bool, 1> STEP_COUNTS_ON;  // NWBODY: the step check counts limiting cells

    // Epiphyton words (R141 to R144)
    // NWBODY x NEPDIM: "      ON": the group runs in the waterbody [also EPI_ACTIVE_SWITCH]
    Array<Text<8>, 2> EPIPHYTON_WORD;
    Array<Text<8>, 2> EPIPHYTON_OUTPUT_WORD;  // NWBODY x NEPDIM: "      ON": the group is printed
    // NWBODY x NEPDIM: the group's kinetics run in the waterbody [also EPI_ON]
    Array<bool, 2> EPIPHYTON_ON;

    // Run-wide words and switches
    Text<8> CONSTITUENTS_WORD;  // R116 word 1
    Text<8> LIMITING_FACTOR_WORD;  // R116 word 2
    Text<8> RESTART_IN_WORD;  // R113 word 2
    Text<8> RESTART_OUT_WORD;  // R113 word 1
    Text<8> TIME_SERIES_WORD;  // R104
    Text<8> WITHDRAWAL_OUT_WORD;  // R109
    Text<8> PRINTER_WORD;  // R060
    bool CONSTITUENTS_ON = false;  // constituents are computed
    bool RESTART_OUT_ON = false;  // restart files are written
    bool TIME_SERIES_ON = false;  // time-series files
    bool WITHDRAWAL_OUT_ON = false;  // withdrawal output files
    bool PRINTER_II = false;  // printer control strings II
    bool PRINTER_III = false;  // printer control strings III
    bool PRINTER_IV = false;  // printer control strings IV
    bool WEIRS_ON = false;  // NINTWEIR > 0
    bool GATE_SERIES_ON = false;  // NFAMG > 0
    bool PIPES_ON = false;  // NFAMP > 0
    bool PUMPS_ON = false;  // NFAMU > 0
    bool SPILLWAYS_ON = false;  // NFAMS > 0
    bool TRIBUTARIES_ON = false;  // tributaries or element inflows exist
    bool WITHDRAWALS_ON = false;  // withdrawals or element outflows exist
    bool SS_IN_DENSITY = false;  // suspended solids enter the density
    bool RATES_DUE = false;  // rate multipliers and rate terms are evaluated
    bool DERIVED_ON = false;  // derived constituents are computed
    bool DO_ON = false;  // constituents on and dissolved oxygen active [also PRINT_S_1]
};

}  // namespace zv
