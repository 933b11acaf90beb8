// Constituent fields and their views, names, active lists, derived constituents, kinetic fluxes and the kinetic state.
// The comment of each array gives its shape (the counts of its dimensions,
// first index fastest, lower bound 1) and, in brackets, the other names by
// which the same item is known.
#pragma once

#include <array>
#include <cstdint>

#include "driver/core/array.h"
#include "driver/core/text.h"
#include "driver/state/model_constants.h"

namespace zv {

struct Constituents {
    // Constituent blocks
    // NLAYER x NSEGMENT x NCONSTITUENT: concentrations seen by the kinetics and the outputs
    Array<double, 3> CONC;
    // NLAYER x NSEGMENT x NCONSTITUENT: concentrations at the end of the step
    Array<double, 3> CONC_A;
    // NLAYER x NSEGMENT x NCONSTITUENT: concentrations at the start of the step
    Array<double, 3> CONC_B;
    Array<double, 3> CONC_SOURCE;  // NLAYER x NSEGMENT x NCONSTITUENT: kinetic source rates
    // NLAYER x NSEGMENT x NCONSTITUENT: per-cell sources of the step
    Array<double, 3> CONC_SOURCE_B;
    View<double, 2> TDS;  // CONC slice 1: dissolved solids or salinity
    View<double, 3> GENERIC;  // CONC slices 2..IDX_GEN_LAST
    View<double, 3> SS;  // CONC slices IDX_SS_FIRST..IDX_SS_LAST
    View<double, 2> PO4;  // CONC slice IDX_PO4
    View<double, 2> NH4;  // CONC slice IDX_NH4
    View<double, 2> NO3;  // CONC slice IDX_NO3
    View<double, 2> DSI;  // CONC slice IDX_DSI
    View<double, 2> PBSI;  // CONC slice IDX_PBSI
    View<double, 2> FE;  // CONC slice IDX_FE
    View<double, 2> LDOM;  // CONC slice IDX_LDOM
    View<double, 2> RDOM;  // CONC slice IDX_RDOM
    View<double, 2> LPOM;  // CONC slice IDX_LPOM
    View<double, 2> RPOM;  // CONC slice IDX_RPOM
    View<double, 3> CBOD;  // CONC slices IDX_CBOD_FIRST..IDX_CBOD_LAST
    View<double, 3> ALG;  // CONC slices IDX_ALG_FIRST..IDX_ALG_LAST
    View<double, 2> DO;  // CONC slice IDX_DO
    View<double, 2> TIC;  // CONC slice IDX_TIC
    View<double, 2> ALK;  // CONC slice IDX_ALK
    View<double, 3> GENERIC_SS;  // CONC_SOURCE slices of the generic constituents
    View<double, 3> SS_SS;  // CONC_SOURCE slices of the suspended solids
    View<double, 2> PO4_SS;  // CONC_SOURCE slice IDX_PO4
    View<double, 2> NH4_SS;  // CONC_SOURCE slice IDX_NH4
    View<double, 2> NO3_SS;  // CONC_SOURCE slice IDX_NO3
    View<double, 2> DSI_SS;  // CONC_SOURCE slice IDX_DSI
    View<double, 2> PBSI_SS;  // CONC_SOURCE slice IDX_PBSI
    View<double, 2> FE_SS;  // CONC_SOURCE slice IDX_FE
    View<double, 2> LDOM_SS;  // CONC_SOURCE slice IDX_LDOM
    View<double, 2> RDOM_SS;  // CONC_SOURCE slice IDX_RDOM
    View<double, 2> LPOM_SS;  // CONC_SOURCE slice IDX_LPOM
    View<double, 2> RPOM_SS;  // CONC_SOURCE slice IDX_RPOM
    View<double, 3> CBOD_SS;  // CONC_SOURCE slices of the CBOD groups
    View<double, 3> ALG_SS;  // CONC_SOURCE slices of the algal groups
    View<double, 2> DO_SS;  // CONC_SOURCE slice IDX_DO
    View<double, 2> TIC_SS;  // CONC_SOURCE slice IDX_TIC

    // Constituent table (R117, "graph.npt")
    Array<Text<8>, 1> CONST_SHORT;  // NCONSTITUENT: short name, right-justified at start-up
    Array<Text<8>, 1> CONST_ACTIVE_SWITCH;  // NCONSTITUENT: "      ON": the constituent is active
    Array<Text<43>, 1> CONST_NAME;  // NCONSTITUENT: name from "graph.npt"
    Array<Text<19>, 1> CONST_SHORT_NAME;  // NCONSTITUENT: CONST_NAME up to its first comma
    Array<Text<6>, 1> CONST_UNIT_TEXT;  // NCONSTITUENT: unit text of CONST_NAME
    Array<Text<6>, 1> CONST_UNIT;  // NCONSTITUENT: printed unit
    Array<Text<4>, 1> CONST_MASS_TAG;  // NCONSTITUENT: "g" or blank
    Array<double, 1> CONST_MULTIPLIER;  // NCONSTITUENT: output multiplier [also PRINT_C_1]
    // NCONSTITUENT: second real of the "graph.npt" line, unused
    Array<double, 1> CONST_GRAPH_VALUE_2;
    // NCONSTITUENT: third real of the "graph.npt" line, unused
    Array<double, 1> CONST_GRAPH_VALUE_3;
    Array<Text<8>, 1> CONST_GRAPH_WORD;  // NCONSTITUENT: word of the "graph.npt" line, unused
    std::int32_t N_ACTIVE = 0;  // number of active constituents
    // NCONSTITUENT: the active constituents in ascending order
    Array<std::int32_t, 1> ACTIVE_INDEX;

    // Derived constituents
    Array<double, 3> DERIVED;  // NLAYER x NSEGMENT x NDERIVED: the 23 derived constituents
    View<double, 2> DOC;  // DERIVED slice 1
    View<double, 2> POC;  // DERIVED slice 2
    View<double, 2> TOC;  // DERIVED slice 3
    View<double, 2> DON;  // DERIVED slice 4
    View<double, 2> PON;  // DERIVED slice 5
    View<double, 2> TON;  // DERIVED slice 6
    View<double, 2> TKN;  // DERIVED slice 7
    View<double, 2> TN;  // DERIVED slice 8
    View<double, 2> DOP;  // DERIVED slice 9
    View<double, 2> POP;  // DERIVED slice 10
    View<double, 2> TOP;  // DERIVED slice 11
    View<double, 2> TP;  // DERIVED slice 12
    View<double, 2> ALG_PRODUCTION;  // DERIVED slice 13
    View<double, 2> CHLA;  // DERIVED slice 14
    View<double, 2> ALG_TOTAL;  // DERIVED slice 15
    View<double, 2> DO_PERCENT_SAT;  // DERIVED slice 16
    View<double, 2> TSS;  // DERIVED slice 17
    View<double, 2> TISS;  // DERIVED slice 18, the suspended-solids total [also KIN_LSEG_3]
    View<double, 2> OXYGEN_DEMAND;  // DERIVED slice 19
    View<double, 2> PH;  // DERIVED slice 20
    View<double, 2> CO2;  // DERIVED slice 21
    View<double, 2> HCO3;  // DERIVED slice 22
    View<double, 2> CO3;  // DERIVED slice 23
    Array<Text<8>, 1> DERIVED_SHORT;  // NDERIVED: short name (R119), right-justified at start-up
    // NDERIVED x NWBODY: "      ON": computed and printed for the waterbody (R119)
    Array<Text<8>, 2> DERIVED_WORD;
    Array<Text<43>, 1> DERIVED_NAME;  // NDERIVED: name from "graph.npt"
    Array<double, 1> DERIVED_MULTIPLIER;  // NDERIVED: output multiplier [also PRINT_D23_1]
    // NDERIVED: second real of the "graph.npt" line, unused
    Array<double, 1> DERIVED_GRAPH_VALUE_2;
    Array<double, 1> DERIVED_GRAPH_VALUE_3;  // NDERIVED: third real of the "graph.npt" line, unused
    Array<Text<8>, 1> DERIVED_GRAPH_WORD;  // NDERIVED: word of the "graph.npt" line, unused

    // Kinetic fluxes
    // NLAYER x NSEGMENT x NKFLUX: flux rates of the current kinetics step
    Array<double, 3> KFLUX_RATE;
    Array<double, 3> KFLUX;  // NLAYER x NSEGMENT x NKFLUX: accumulated flux masses
    Array<Text<45>, 1> KFLUX_NAME;  // NKFLUX: flux labels
    // the 73 slices of KFLUX_RATE, flux j at index j - 1
    std::array<View<double, 2>, NKFLUX> KFLUX_RATE_SLICE;
    // NKFLUX x NWBODY: "      ON": the flux is written for the waterbody (R121)
    Array<Text<8>, 2> FLUX_WORD_WB;
    // NKFLUX x NWBODY: the selected fluxes in flux order [also KIN_F73WB_1]
    Array<std::int32_t, 2> FLUX_SELECTED;
    Array<std::int32_t, 1> FLUX_SELECTED_COUNT;  // NWBODY: their number [also KIN_WB_1]

    // Group rates and limitation (views of the rate arrays in views.cpp)
    // NLAYER x NSEGMENT x NALGAE x 5: five rate terms per algal group [also ALG_RATES]
    Array<double, 4> ALG_RATE;
    View<double, 3> ALG_GROWTH;  // ALG_RATE(:,:,:,1) [also ALG_GROWTH_RATE]
    View<double, 3> ALG_RESPIRATION;  // ALG_RATE(:,:,:,2) [also ALG_RESP_RATE]
    View<double, 3> ALG_EXCRETION;  // ALG_RATE(:,:,:,3) [also ALG_EXCR_RATE]
    View<double, 3> ALG_MORTALITY;  // ALG_RATE(:,:,:,4) [also ALG_MORT_RATE]
    View<double, 3> ALG_SETTLING;  // ALG_RATE(:,:,:,5) [also ALG_SETTLING_RATE]
    // NLAYER x NSEGMENT x NEPIPHYTON x 5: five rate terms per epiphyton group [also EPI_RATES]
    Array<double, 4> EPI_RATE;
    View<double, 3> EPI_GROWTH;  // EPI_RATE(:,:,:,1) [also EPI_GROWTH_RATE]
    View<double, 3> EPI_RESPIRATION;  // EPI_RATE(:,:,:,2) [also EPI_RESP_RATE]
    View<double, 3> EPI_EXCRETION;  // EPI_RATE(:,:,:,3) [also EPI_EXCR_RATE]
    View<double, 3> EPI_MORTALITY;  // EPI_RATE(:,:,:,4) [also EPI_MORT_RATE]
    View<double, 3> EPI_LOSS;  // EPI_RATE(:,:,:,5) [also EPI_BURIAL_RATE]
    // NLAYER x NSEGMENT x NALGAE: light limitation of each algal group
    Array<double, 3> ALG_LIGHT_LIMIT;
    Array<double, 3> ALG_P_LIMIT;  // NLAYER x NSEGMENT x NALGAE: phosphorus limitation
    Array<double, 3> ALG_N_LIMIT;  // NLAYER x NSEGMENT x NALGAE: nitrogen limitation
    Array<double, 3> ALG_SI_LIMIT;  // NLAYER x NSEGMENT x NALGAE: silica limitation
    // NLAYER x NSEGMENT x NEPIPHYTON: light limitation of each epiphyton group
    Array<double, 3> EPI_LIGHT_LIMIT;
    Array<double, 3> EPI_P_LIMIT;  // NLAYER x NSEGMENT x NEPIPHYTON: phosphorus limitation
    Array<double, 3> EPI_N_LIMIT;  // NLAYER x NSEGMENT x NEPIPHYTON: nitrogen limitation
    Array<double, 3> EPI_SI_LIMIT;  // NLAYER x NSEGMENT x NEPIPHYTON: silica limitation
    Array<double, 3> CBOD_DECAY_RATE;  // NLAYER x NSEGMENT x NCBOD: decay rate of each CBOD group
    Array<double, 2> OXIC_SWITCH;  // NLAYER x NSEGMENT: 1 where DO >= DO_LIMIT
    Array<double, 2> ANOXIC_SWITCH;  // NLAYER x NSEGMENT: 1 where DO <= DO_LIMIT
    Array<double, 2> OXYGEN_PRESENT;  // NLAYER x NSEGMENT: 1 where DO >= 1e-10
    Array<double, 2> PO4_SORBED_SS;  // NLAYER x NSEGMENT: phosphate sorbed onto inorganic solids
    Array<double, 2> PO4_SORBED_FE;  // NLAYER x NSEGMENT: phosphate sorbed onto iron
    // NLAYER x NSEGMENT: per-cell term of the kinetics, rewritten by the layer subtraction
    Array<double, 2> KIN_LSEG_2;
    Array<double, 1> REAERATION;  // NSEGMENT: surface reaeration coefficient, m/s
    double PRESSURE_FACTOR = 0.0;  // barometric factor of the water-surface elevation

    // Pools that are not transported
    // NLAYER x NSEGMENT x NEPDIM: epiphyton per cell volume [also KIN_LSEGEPI_1]
    Array<double, 3> EPIPHYTON;
    // NLAYER x NSEGMENT x NEPDIM: epiphyton per colonised surface [also KIN_PRINT_LSEGEPI_1]
    Array<double, 3> EPI_AREA;
    // NLAYER x NSEGMENT: sediment per cell volume [also KIN_PRINT_LSEG_1]
    Array<double, 2> SEDIMENT;
};

}  // namespace zv
