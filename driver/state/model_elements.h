// Outlet structures, internal weirs, pipes (culverts), spillways, gates and pumps.
// The comment of each array gives its shape (the counts of its dimensions,
// first index fastest, lower bound 1) and, in brackets, the other names by
// which the same item is known.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/core/text.h"

namespace zv {

struct HydraulicElements {
    // Outlet structures (R018 to R030)
    // NBRANCH: outlet structures of the branch (R018) [also CR018_1]
    Array<std::int32_t, 1> BR_STR_COUNT;
    Array<std::int32_t, 1> NSTR_ACTIVE;  // NBRANCH: structures of the branch in this pass
    Array<Text<8>, 2> STR_INTERPOLATE_WORD;  // NSTRUCTURE x NBRANCH: interpolation word (R020)
    // NSTRUCTURE x NBRANCH: the structure's outflow series is interpolated [also INPUT_STRBR_1]
    Array<bool, 2> STR_INTERPOLATION_ON;
    // NSTRUCTURE x NBRANCH: top layer limits as read (R022), until the enlarged arrays take them
    Array<std::int32_t, 2> STR_TOP_LAYER_LIST;
    // NSTRUCTURE x NBRANCH: bottom layer limits as read (R024)
    Array<std::int32_t, 2> STR_BOTTOM_LAYER_LIST;
    Array<Text<8>, 2> STR_SINK_TYPE_LIST;  // NSTRUCTURE x NBRANCH: sink words as read (R026)
    Array<double, 2> STR_ELEVATION_LIST;  // NSTRUCTURE x NBRANCH: elevations as read (R028)
    Array<double, 2> STR_WIDTH_LIST;  // NSTRUCTURE x NBRANCH: line-sink widths as read (R030)
    // NSTRUCTURE x NBRANCH: structure outflow (allocated apart from the model arrays)
    Array<double, 2> QSTR;
    // NSTRUCTURE x NBRANCH: structure elevation [also WDZONE_STRBR_2] (allocated apart from the
    // model arrays)
    Array<double, 2> STR_ELEVATION;
    // NSTRUCTURE x NBRANCH: line-sink width [also WDZONE_STRBR_1] (allocated apart from the model
    // arrays)
    Array<double, 2> STR_WIDTH;
    // NSTRUCTURE x NBRANCH: top layer limit of the withdrawal zone (allocated apart from the model
    // arrays)
    Array<std::int32_t, 2> STR_TOP_LAYER;
    // NSTRUCTURE x NBRANCH: bottom layer limit (allocated apart from the model arrays)
    Array<std::int32_t, 2> STR_BOTTOM_LAYER;
    // NSTRUCTURE x NBRANCH: sink word (allocated apart from the model arrays)
    Array<Text<8>, 2> STR_SINK_TYPE;
    // NSTRUCTURE x NBRANCH: a point sink (allocated apart from the model arrays)
    Array<bool, 2> SINK_IS_POINT;
    // NLAYER: layer flows of the outlet distributed last [also WDZONE_L_1] (allocated apart from
    // the model arrays)
    Array<double, 1> STR_LAYER_FLOW;

    // Internal weirs (R045 to R047)
    Array<std::int32_t, 1> WEIR_SEG;  // NINTWEIR: segment of the weir
    Array<std::int32_t, 1> WEIR_TOP_LAYER;  // NINTWEIR: top layer
    Array<std::int32_t, 1> WEIR_BOTTOM_LAYER;  // NINTWEIR: bottom layer

    // Pipes (R031 to R033)
    Array<std::int32_t, 1> PIPE_SEG_UP;  // NFAMP: segment of the first end [also CR031_1]
    // NFAMP: segment of the second end, 0 for none [also CR031_2]
    Array<std::int32_t, 1> PIPE_SEG_DOWN;
    Array<double, 1> PIPE_INVERT_UP;  // NFAMP: invert at the first end [also CR031_3]
    Array<double, 1> PIPE_INVERT_DOWN;  // NFAMP: invert at the second end [also CR031_4]
    Array<double, 1> PIPE_DIAMETER;  // NFAMP: diameter [also CR031_5]
    Array<double, 1> PIPE_LENGTH;  // NFAMP: length [also CR031_6]
    Array<double, 1> PIPE_MANNING;  // NFAMP: Manning's n [also CR031_7]
    Array<double, 1> PIPE_LOSS;  // NFAMP: minor-loss coefficient [also CR031_8]
    Array<Text<8>, 1> PIPE_END_WORD;  // NFAMP: end word
    Array<bool, 1> PIPE_CENTRE_LEVEL;  // NFAMP: the end word is not "    DOWN" [also PIPE_PI_1]
    Array<std::int32_t, 1> PIPE_BR_UP;  // NFAMP: branch of the first end [also PIPE_PI_2]
    Array<std::int32_t, 1> PIPE_BR_DOWN;  // NFAMP: branch of the second end [also PIPE_PI_3]
    Array<std::int32_t, 1> PIPE_WB_DOWN;  // NFAMP: waterbody of the second end [also PIPE_PI_4]
    Array<std::int32_t, 1> PIPE_WB_UP;  // NFAMP: waterbody of the first end [also PIPE_PI_5]
    Array<double, 1> CULVERT_FLOW;  // NFAMP: flow of the pass [also PIPE_PI_7]
    Array<Text<8>, 1> CR032_1;  // NFAMP: first end record: placement word
    Array<double, 1> CR032_2;  // NFAMP: upper elevation
    Array<double, 1> CR032_3;  // NFAMP: lower elevation
    Array<std::int32_t, 1> CR032_4;  // NFAMP: top layer
    Array<std::int32_t, 1> CR032_5;  // NFAMP: bottom layer
    Array<Text<8>, 1> CR033_1;  // NFAMP: second end record: placement word
    Array<double, 1> CR033_2;  // NFAMP: upper elevation
    Array<double, 1> CR033_3;  // NFAMP: lower elevation
    Array<std::int32_t, 1> CR033_4;  // NFAMP: top layer
    Array<std::int32_t, 1> CR033_5;  // NFAMP: bottom layer
    Array<double, 1> CULVERT_LAST_FLOW;  // NFAMP: flow of the previous step [also PIPE_PI_6]
    Array<double, 1> CULVERT_LAST_SUBSTEP;  // NFAMP: length of the last sub-step [also PIPE_PI_8]
    Array<double, 2> CULVERT_DEPTH;  // NCULVERT_TABLE x NFAMP: barrel depths [also PIPE_19PI_1]
    // NCULVERT_TABLE x NFAMP: depths one sub-step earlier [also PIPE_19PI_2]
    Array<double, 2> CULVERT_DEPTH_OLD;
    // NCULVERT_TABLE x NFAMP: barrel velocities [also PIPE_19PI_3]
    Array<double, 2> CULVERT_VELOCITY;
    // NCULVERT_TABLE x NFAMP: velocities one sub-step earlier [also PIPE_19PI_4]
    Array<double, 2> CULVERT_VELOCITY_OLD;
    Array<double, 1> CULVERT_LAST_FLOW_SAVED;  // NFAMP: restore copy
    Array<double, 1> CULVERT_LAST_SUBSTEP_SAVED;  // NFAMP: restore copy
    Array<double, 2> CULVERT_DEPTH_SAVED;  // NCULVERT_TABLE x NFAMP: restore copy
    Array<double, 2> CULVERT_DEPTH_OLD_SAVED;  // NCULVERT_TABLE x NFAMP: restore copy
    Array<double, 2> CULVERT_VELOCITY_SAVED;  // NCULVERT_TABLE x NFAMP: restore copy
    Array<double, 2> CULVERT_VELOCITY_OLD_SAVED;  // NCULVERT_TABLE x NFAMP: restore copy

    // Spillways (R034 to R037)
    Array<std::int32_t, 1> SPILLWAY_UP_SEG;  // NFAMS: upstream segment [also CR034_1]
    // NFAMS: downstream segment, 0 for none [also CR034_2]
    Array<std::int32_t, 1> SPILLWAY_DOWN_SEG;
    Array<double, 1> SPILLWAY_CREST;  // NFAMS: crest elevation [also CR034_3]
    Array<double, 1> SPILLWAY_FREE_COEF;  // NFAMS: free-flow coefficient [also CR034_4]
    Array<double, 1> SPILLWAY_FREE_EXP;  // NFAMS: free-flow exponent [also CR034_5]
    Array<double, 1> SPILLWAY_SUB_COEF;  // NFAMS: submerged coefficient [also CR034_6]
    Array<double, 1> SPILLWAY_SUB_EXP;  // NFAMS: submerged exponent [also CR034_7]
    Array<Text<8>, 1> SPILLWAY_END_WORD;  // NFAMS: end word
    Array<bool, 1> SPILLWAY_LATERAL;  // NFAMS: the end word is not "    DOWN" [also SPILL_SP_1]
    // NFAMS: branch of the second end [also SPILL_SP_2]
    Array<std::int32_t, 1> SPILLWAY_DOWN_BRANCH;
    Array<std::int32_t, 1> SPILLWAY_UP_BRANCH;  // NFAMS: branch of the first end [also SPILL_SP_3]
    // NFAMS: waterbody of the second end [also SPILL_SP_4]
    Array<std::int32_t, 1> SPILLWAY_DOWN_WB;
    Array<std::int32_t, 1> SPILLWAY_UP_WB;  // NFAMS: waterbody of the first end [also SPILL_SP_5]
    Array<double, 1> SPILLWAY_FLOW;  // NFAMS: flow of the pass [also GAS_SPILL_SP_1]
    Array<Text<8>, 1> CR035_1;  // NFAMS: first end record: placement word
    Array<double, 1> CR035_2;  // NFAMS: upper elevation
    Array<double, 1> CR035_3;  // NFAMS: lower elevation
    Array<std::int32_t, 1> CR035_4;  // NFAMS: top layer
    Array<std::int32_t, 1> CR035_5;  // NFAMS: bottom layer
    Array<Text<8>, 1> CR036_1;  // NFAMS: second end record: placement word
    Array<double, 1> CR036_2;  // NFAMS: upper elevation
    Array<double, 1> CR036_3;  // NFAMS: lower elevation
    Array<std::int32_t, 1> CR036_4;  // NFAMS: top layer
    Array<std::int32_t, 1> CR036_5;  // NFAMS: bottom layer
    Array<Text<8>, 1> CR037_1;  // NFAMS: gas-transfer word
    Array<std::int32_t, 1> SPILLWAY_GAS_EQ;  // NFAMS: gas-transfer equation [also CR037_2]
    Array<double, 1> SPILLWAY_GAS_A;  // NFAMS: gas-transfer coefficient A [also CR037_3]
    Array<double, 1> SPILLWAY_GAS_B;  // NFAMS: coefficient B [also CR037_4]
    Array<double, 1> SPILLWAY_GAS_C;  // NFAMS: coefficient C [also CR037_5]

    // Gates (R038 to R042)
    Array<std::int32_t, 1> GATE_UP_SEG;  // NFAMG: upstream segment [also CR038_1]
    Array<std::int32_t, 1> GATE_DOWN_SEG;  // NFAMG: downstream segment, 0 for none [also CR038_2]
    Array<double, 1> GATE_SILL;  // NFAMG: sill elevation [also CR038_3]
    Array<double, 1> GATE_FREE_COEF;  // NFAMG: free gate coefficient [also CR038_4]
    Array<double, 1> GATE_FREE_HEAD_EXP;  // NFAMG: free gate head exponent [also CR038_5]
    Array<double, 1> GATE_FREE_OPEN_EXP;  // NFAMG: free gate opening exponent [also CR038_6]
    Array<double, 1> GATE_SUB_COEF;  // NFAMG: submerged gate coefficient [also CR038_7]
    Array<double, 1> GATE_SUB_HEAD_EXP;  // NFAMG: submerged head exponent [also CR038_8]
    Array<double, 1> GATE_SUB_OPEN_EXP;  // NFAMG: submerged opening exponent [also CR038_9]
    Array<Text<8>, 1> GATE_END_WORD;  // NFAMG: end word
    Array<double, 1> GATE_WEIR_COEF;  // NFAMG: free weir coefficient [also CR039_1]
    Array<double, 1> GATE_WEIR_EXP;  // NFAMG: free weir exponent [also CR039_2]
    Array<double, 1> GATE_WEIR_SUB_COEF;  // NFAMG: submerged weir coefficient [also CR039_3]
    Array<double, 1> GATE_WEIR_SUB_EXP;  // NFAMG: submerged weir exponent [also CR039_4]
    // NFAMG: "     ZGT": the series gives the sill [also CR039_5]
    Array<Text<8>, 1> GATE_SERIES_MODE;
    Array<bool, 1> GATE_LATERAL;  // NFAMG: the end word is not "    DOWN" [also GATE_GT_1]
    Array<std::int32_t, 1> GATE_DOWN_BRANCH;  // NFAMG: branch of the second end [also GATE_GT_2]
    Array<std::int32_t, 1> GATE_UP_BRANCH;  // NFAMG: branch of the first end [also GATE_GT_3]
    Array<std::int32_t, 1> GATE_DOWN_WB;  // NFAMG: waterbody of the second end [also GATE_GT_4]
    Array<std::int32_t, 1> GATE_UP_WB;  // NFAMG: waterbody of the first end [also GATE_GT_5]
    Array<double, 1> GATE_SERIES;  // NFAMG: gate opening of the step
    Array<double, 1> GATE_FLOW;  // NFAMG: flow of the pass [also GAS_GATE_GT_1]
    Array<Text<8>, 1> CR040_1;  // NFAMG: first end record: placement word
    Array<double, 1> CR040_2;  // NFAMG: upper elevation
    Array<double, 1> CR040_3;  // NFAMG: lower elevation
    Array<std::int32_t, 1> CR040_4;  // NFAMG: top layer
    Array<std::int32_t, 1> CR040_5;  // NFAMG: bottom layer
    Array<Text<8>, 1> CR041_1;  // NFAMG: second end record: placement word
    Array<double, 1> CR041_2;  // NFAMG: upper elevation
    Array<double, 1> CR041_3;  // NFAMG: lower elevation
    Array<std::int32_t, 1> CR041_4;  // NFAMG: top layer
    Array<std::int32_t, 1> CR041_5;  // NFAMG: bottom layer
    Array<Text<8>, 1> CR042_1;  // NFAMG: gas-transfer word
    Array<std::int32_t, 1> GATE_GAS_EQ;  // NFAMG: gas-transfer equation [also CR042_2]
    Array<double, 1> GATE_GAS_A;  // NFAMG: gas-transfer coefficient A [also CR042_3]
    Array<double, 1> GATE_GAS_B;  // NFAMG: coefficient B [also CR042_4]
    Array<double, 1> GATE_GAS_C;  // NFAMG: coefficient C [also CR042_5]

    // Pumps (R043, R044)
    Array<std::int32_t, 1> CR043_1;  // NFAMU: intake segment
    Array<std::int32_t, 1> CR043_2;  // NFAMU: receiving segment, 0 for none
    Array<double, 1> CR043_3;  // NFAMU: intake elevation
    Array<double, 1> CR043_4;  // NFAMU: first day of operation
    Array<double, 1> CR043_5;  // NFAMU: day at which operation ends
    Array<double, 1> CR043_6;  // NFAMU: switching level
    Array<double, 1> CR043_7;  // NFAMU: switching level
    Array<double, 1> CR043_8;  // NFAMU: pump flow
    Array<Text<8>, 1> PUMP_END_WORD;  // NFAMU: end word
    Array<bool, 1> PUMP_PU_1;  // NFAMU: the end word is not "    DOWN"
    Array<std::int32_t, 1> PUMP_PU_2;  // NFAMU: branch of the receiving end
    Array<std::int32_t, 1> PUMP_PU_3;  // NFAMU: branch of the intake
    Array<std::int32_t, 1> PUMP_PU_4;  // NFAMU: waterbody of the receiving end
    Array<std::int32_t, 1> PUMP_PU_5;  // NFAMU: waterbody of the intake
    Array<Text<8>, 1> CR044_1;  // NFAMU: end record: placement word
    Array<double, 1> CR044_2;  // NFAMU: upper elevation
    Array<double, 1> CR044_3;  // NFAMU: lower elevation
    Array<std::int32_t, 1> CR044_4;  // NFAMU: top layer of the intake zone
    Array<std::int32_t, 1> CR044_5;  // NFAMU: bottom layer of the intake zone
};

}  // namespace zv
