// Boundary inputs: meteorology, inflows, tributaries, withdrawals, precipitation, heads and input file names.
// The comment of each array gives its shape (the counts of its dimensions,
// first index fastest, lower bound 1) and, in brackets, the other names by
// which the same item is known.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/core/text.h"

namespace zv {

struct Boundaries {
    // Input file names (R173 to R201)
    Text<72> QWD_FILE;  // withdrawal flows (R174)
    Text<72> GATE_FILE;  // gate series (R175)
    Text<72> WIND_SHELTER_FILE;  // wind sheltering (R176)
    Text<72> SHADE_FILE;  // shading table (R177)
    Array<Text<72>, 1> BATHYMETRY_FILE;  // NWBODY: bathymetry (R178)
    Array<Text<72>, 1> METEOROLOGY_FILE;  // NWBODY: meteorology (R179)
    Array<Text<72>, 1> WB_SERIES_FILE;  // NWBODY: waterbody coefficient series (R180)
    Array<Text<72>, 1> VERTICAL_PROFILE_FILE;  // NWBODY: vertical initial profiles (R181)
    Array<Text<72>, 1> LONGITUDINAL_PROFILE_FILE;  // NWBODY: longitudinal initial profiles (R182)
    Array<Text<72>, 1> QIN_FILE;  // NBRANCH: branch inflow (R183)
    Array<Text<72>, 1> TIN_FILE;  // NBRANCH: branch inflow temperature (R184)
    Array<Text<72>, 1> CIN_FILE;  // NBRANCH: branch inflow concentrations (R185)
    Array<Text<72>, 1> QSTR_FILE;  // NBRANCH: outlet-structure outflows (R186)
    Array<Text<72>, 1> QTR_FILE;  // NTRIBUTARY: tributary inflow (R187)
    Array<Text<72>, 1> TTR_FILE;  // NTRIBUTARY: tributary temperature (R188)
    Array<Text<72>, 1> CTR_FILE;  // NTRIBUTARY: tributary concentrations (R189)
    Array<Text<72>, 1> QDTR_FILE;  // NBRANCH: distributed-tributary inflow (R190)
    Array<Text<72>, 1> TDTR_FILE;  // NBRANCH: distributed-tributary temperature (R191)
    Array<Text<72>, 1> CDT_FILE;  // NBRANCH: distributed-tributary concentrations (R192)
    Array<Text<72>, 1> PR_FILE;  // NBRANCH: precipitation (R193)
    Array<Text<72>, 1> PR_T_FILE;  // NBRANCH: precipitation temperature (R194)
    Array<Text<72>, 1> PR_C_FILE;  // NBRANCH: precipitation concentrations (R195)
    Array<Text<72>, 1> ELUH_FILE;  // NBRANCH: upstream head elevations (R196)
    Array<Text<72>, 1> UP_HEAD_T_FILE;  // NBRANCH: upstream head temperatures (R197)
    Array<Text<72>, 1> UP_HEAD_C_FILE;  // NBRANCH: upstream head concentrations (R198)
    Array<Text<72>, 1> ELDH_FILE;  // NBRANCH: downstream head elevations (R199)
    Array<Text<72>, 1> DOWN_HEAD_T_FILE;  // NBRANCH: downstream head temperatures (R200)
    Array<Text<72>, 1> DOWN_HEAD_C_FILE;  // NBRANCH: downstream head concentrations (R201)

    // Meteorology of the step
    Array<double, 1> TAIR;  // NWBODY: air temperature
    Array<double, 1> TDEW;  // NWBODY: dew-point temperature
    Array<double, 1> WIND_SPEED;  // NWBODY: wind speed
    Array<double, 1> PHI;  // NWBODY: wind direction, radians
    Array<double, 1> CLOUD;  // NWBODY: cloud cover
    Array<double, 1> SRON;  // NWBODY: short-wave radiation reaching the surface
    Array<double, 1> WIND_SHELTER;  // NSEGMENT: wind-sheltering coefficient

    // Branch inflow (upstream end)
    Array<double, 1> QIN;  // NBRANCH: branch inflow of the step
    Array<double, 1> TIN;  // NBRANCH: its temperature
    Array<double, 2> CIN;  // NCONSTITUENT x NBRANCH: its concentrations
    Array<double, 1> QIN_INPUT;  // NBRANCH: branch inflow from the inflow file [also INPUT_BR_4]
    Array<double, 1> TIN_INPUT;  // NBRANCH: its temperature [also INPUT_BR_5]
    Array<double, 2> CIN_INPUT;  // NCONSTITUENT x NBRANCH: its concentrations [also INPUT_CBR_1]
    Array<std::int32_t, 1> KQIN_TOP;  // NBRANCH: first layer of the branch inflow
    Array<std::int32_t, 1> KQIN_BOTTOM;  // NBRANCH: last layer of the branch inflow
    // NLAYER x NBRANCH: share of the branch inflow entering through layer K
    Array<double, 2> QIN_FRACTION;
    // NBRANCH: inflow delivered by other branches' structures and elements
    Array<double, 1> BR_STRUCTURE_INFLOW;
    Array<double, 1> BR_STRUCTURE_INFLOW_T;  // NBRANCH: its temperature
    Array<double, 2> BR_STRUCTURE_INFLOW_C;  // NCONSTITUENT x NBRANCH: its concentrations
    // NCONSTITUENT: scratch sums of flow x concentration of the water an element moves
    Array<double, 1> ELEMENT_CONC_SUM;

    // Branch outflow (downstream end) and the flow transfer (R059)
    Array<double, 2> QOUT;  // NLAYER x NBRANCH: outflow of each layer of the branch's last segment
    Array<double, 1> QOUT_TOTAL;  // NBRANCH: sum of QOUT
    Array<double, 1> BR_OUTFLOW_T;  // NBRANCH: flow-weighted outflow temperature
    Array<double, 2> BR_OUTFLOW_C;  // NCONSTITUENT x NBRANCH: flow-weighted outflow concentrations
    // NBRANCH: a structure runs backwards into the downstream end
    Array<bool, 1> DOWN_REVERSE_INFLOW;
    Array<double, 1> DOWN_REVERSE_T;  // NBRANCH: temperature of that water
    Array<double, 2> DOWN_REVERSE_C;  // NCONSTITUENT x NBRANCH: concentrations of that water
    Array<bool, 1> TRANSFER_IN_FORWARD;  // NBRANCH: receives the transfer source's outflow
    Array<bool, 1> TRANSFER_IN_REVERSE;  // NBRANCH: gives water back to a negative structure flow
    std::int32_t TRANSFER_SOURCE_BRANCH = 0;  // branch whose structure flows are transferred
    std::int32_t REVERSE_TOP_LAYER = 0;  // top layer of negative structure flows
    std::int32_t REVERSE_BOTTOM_LAYER = 0;  // bottom layer of negative structure flows
    std::int32_t TRANSFER_RECEIVING_BRANCH = 0;  // branch receiving the transfer
    std::int32_t TRANSFER_TOP_LAYER = 0;  // top layer of the transfer
    std::int32_t TRANSFER_BOTTOM_LAYER = 0;  // bottom layer of the transfer
    std::int32_t TRANSFER_RECEIVING_WB = 0;  // waterbody of TRANSFER_RECEIVING_BRANCH

    // Branch interpolation and distributed-tributary words (R012, R058)
    Array<Text<8>, 1> BR_INTERPOLATE_WORD_1;  // NBRANCH: interpolation word, field 1
    Array<Text<8>, 1> BR_INTERPOLATE_WORD_2;  // NBRANCH: interpolation word, field 2
    Array<Text<8>, 1> BR_INTERPOLATE_WORD_3;  // NBRANCH: interpolation word, field 3
    // NBRANCH: branch inflow series interpolated [also INPUT_BR_10]
    Array<bool, 1> INFLOW_INTERPOLATION_ON;
    // NBRANCH: distributed-tributary series interpolated [also INPUT_BR_9]
    Array<bool, 1> DIST_TRIB_INTERPOLATION_ON;
    Array<bool, 1> HEAD_INTERPOLATION_ON;  // NBRANCH: head series interpolated [also INPUT_BR_8]
    Array<Text<8>, 1> DTRIB_WORD;  // NBRANCH: distributed-tributary word
    // NBRANCH: the branch has a distributed tributary [also INPUT_BR_11]
    Array<bool, 1> DIST_TRIB_ON;

    // Distributed tributaries, precipitation, evaporation
    Array<double, 1> QDTR;  // NBRANCH: distributed-tributary inflow
    Array<double, 1> TDTR;  // NBRANCH: its temperature
    Array<double, 2> CDT;  // NCONSTITUENT x NBRANCH: its concentrations
    Array<double, 1> DIST_TRIB_FLOW;  // NSEGMENT: distributed-tributary flow into the segment
    Array<double, 1> QPR;  // NBRANCH: precipitation per unit surface area [also INPUT_BR_7]
    Array<double, 1> TPR;  // NBRANCH: precipitation temperature [also INPUT_BR_6]
    // NCONSTITUENT x NBRANCH: precipitation concentrations [also INPUT_CBR_2]
    Array<double, 2> CPR;
    Array<double, 1> PR;  // NSEGMENT: precipitation volume rate of the segment
    Array<double, 1> EV;  // NSEGMENT: evaporation volume rate of the segment

    // External heads
    Array<double, 1> ELUH;  // NBRANCH: upstream head elevation
    Array<double, 1> ELDH;  // NBRANCH: downstream head elevation
    Array<double, 2> TUH;  // NLAYER x NBRANCH: upstream head temperature profile [also INPUT_LBR_2]
    // NLAYER x NBRANCH: downstream head temperature profile [also INPUT_LBR_1]
    Array<double, 2> TDH;
    // NLAYER x NCONSTITUENT x NBRANCH: upstream head concentration profiles [also INPUT_LCBR_2]
    Array<double, 3> CUH;
    // NLAYER x NCONSTITUENT x NBRANCH: downstream head concentration profiles [also INPUT_LCBR_1]
    Array<double, 3> CDH;

    // Concentration-input lists (R127 to R133)
    // NCONSTITUENT x NBRANCH: the inflow concentration file carries the constituent [also
    // CIN_SWITCH]
    Array<Text<8>, 2> INFLOW_CONC_WORD;
    // NCONSTITUENT x NBRANCH: the distributed-tributary file carries it [also CDT_SWITCH]
    Array<Text<8>, 2> DTRIB_CONC_WORD;
    // NCONSTITUENT x NBRANCH: the precipitation file carries it [also CPR_SWITCH]
    Array<Text<8>, 2> PRECIP_CONC_WORD;
    // NBRANCH: constituents of the branch's inflow concentration file [also INPUT_BR_2]
    Array<std::int32_t, 1> CIN_COUNT;
    // NBRANCH: constituents of its distributed-tributary file [also INPUT_BR_1]
    Array<std::int32_t, 1> CDT_COUNT;
    // NBRANCH: constituents of its precipitation file [also INPUT_BR_3]
    Array<std::int32_t, 1> CPR_COUNT;
    // NCONSTITUENT x NBRANCH: constituent of column n of the inflow file [also INPUT_C_3]
    Array<std::int32_t, 2> CIN_LIST;
    // NCONSTITUENT x NBRANCH: constituent of column n of the distributed-tributary file [also
    // INPUT_C_2]
    Array<std::int32_t, 2> CDT_LIST;
    // NCONSTITUENT x NBRANCH: constituent of column n of the precipitation file [also INPUT_C_1]
    Array<std::int32_t, 2> CPR_LIST;

    // Inflow points: tributaries 1..NTRIBUTARY, then element receiving ends
    Array<std::int32_t, 1> ITR;  // NINFLOWPOINTS: segment of the inflow point
    Array<std::int32_t, 1> TRIB_BRANCH;  // NINFLOWPOINTS: branch of the inflow point
    Array<std::int32_t, 1> TRIB_LAYER_TOP;  // NINFLOWPOINTS: first layer receiving a share
    Array<std::int32_t, 1> TRIB_LAYER_LOW;  // NINFLOWPOINTS: last layer receiving a share
    Array<double, 1> QTR;  // NINFLOWPOINTS: inflow
    Array<double, 1> TTR;  // NINFLOWPOINTS: inflow temperature
    Array<double, 1> TRIB_TOP_ELEVATION;  // NINFLOWPOINTS: upper elevation of the receiving range
    // NINFLOWPOINTS: lower elevation of the receiving range
    Array<double, 1> TRIB_BOTTOM_ELEVATION;
    Array<bool, 1> TRIB_BY_DENSITY;  // NINFLOWPOINTS: enters at the layer of its density
    Array<bool, 1> TRIB_SPECIFY;  // NINFLOWPOINTS: enters between its two elevations
    Array<Text<8>, 1> TRIB_PLACEMENT_WORD;  // NINFLOWPOINTS: placement word (R053)
    Array<double, 2> TRIB_FRACTION;  // NLAYER x NINFLOWPOINTS: share entering through layer K
    Array<double, 2> CTR;  // NCONSTITUENT x NINFLOWPOINTS: inflow concentrations

    // Tributaries (R054, R129)
    Array<Text<8>, 1> TRIB_INTERPOLATE_WORD;  // NTRIBUTARY: interpolation word (R054)
    // NTRIBUTARY: the tributary series are interpolated [also INPUT_TR_2]
    Array<bool, 1> TR_INTERPOLATION_ON;
    // NTRIBUTARY: constituents of the tributary's concentration file [also INPUT_TR_1]
    Array<std::int32_t, 1> CTR_COUNT;
    // NCONSTITUENT x NTRIBUTARY: the tributary concentration file carries the constituent [also
    // CTR_SWITCH]
    Array<Text<8>, 2> TRIB_CONC_WORD;
    // NCONSTITUENT x NTRIBUTARY: constituent of column n of the tributary's file [also INPUT_CTR_1]
    Array<std::int32_t, 2> CTR_LIST;
    std::int32_t NINFLOW_ACTIVE = 0;  // inflow points of the pass

    // Outflow points: withdrawals 1..NWITHDRAWAL, then element drawing ends
    Array<std::int32_t, 1> IWD;  // NOUTFLOWPOINTS: segment of the outflow point
    Array<std::int32_t, 1> WD_TOP_LAYER;  // NOUTFLOWPOINTS: top layer limit of the withdrawal zone
    Array<std::int32_t, 1> WD_BOTTOM_LAYER;  // NOUTFLOWPOINTS: bottom layer limit
    // NOUTFLOWPOINTS: top layer of the zone found [also WDZONE_OUT_2]
    Array<std::int32_t, 1> WD_ZONE_TOP;
    // NOUTFLOWPOINTS: bottom layer of the zone found [also WDZONE_OUT_1]
    Array<std::int32_t, 1> WD_ZONE_BOTTOM;
    Array<std::int32_t, 1> WD_BRANCH;  // NOUTFLOWPOINTS: branch of the outflow point
    Array<double, 1> QWD;  // NOUTFLOWPOINTS: withdrawal flow
    Array<double, 1> WD_ELEVATION;  // NOUTFLOWPOINTS: withdrawal elevation
    // NOUTFLOWPOINTS: the water taken here feeds a receiving branch
    Array<bool, 1> WD_FEEDS_BRANCH;
    Array<double, 2> QSW;  // NLAYER x NOUTFLOWPOINTS: withdrawal by layer
    // NOUTFLOWPOINTS x NFAMG: outflow point passes the gate's gas transfer
    Array<bool, 2> GATE_GAS_AT_WD;
    // NOUTFLOWPOINTS x NFAMS: outflow point passes the spillway's gas transfer
    Array<bool, 2> SPILLWAY_GAS_AT_WD;
    Array<double, 1> WD_LAYER_WEIGHT;  // NLAYER: weights of the last withdrawal distribution
    std::int32_t NOUTFLOW_ACTIVE = 0;  // outflow points of the pass

    // Withdrawals (R048)
    Array<Text<8>, 1> WD_INTERPOLATE_WORD;  // NWITHDRAWAL: interpolation word
    // NWITHDRAWAL: the withdrawal series is interpolated [also INPUT_WD_1]
    Array<bool, 1> WD_INTERPOLATION_ON;
};

}  // namespace zv
