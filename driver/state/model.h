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
// Items with two names: the name used here, then the other name by which the
// same item is also known ("NAME=OTHER"). LEAP_YEAR (cal) is also CAL_S_1.
// grid: WB_REFERENCE_BRANCH=WB_DATUM_BRANCH LATITUDE=CR008_1 LONGITUDE=CR008_2
//     WB_FLAT=WB_ZERO_SLOPE BR_LEVELS_SET=BR_ELEVATION_DONE BR_SLOPE_ANGLE=HEAT_BR_1
//     SEG_ORIENTATION=HEAT_SEG_1 SURFACE_THICKNESS_OLD=KIN_HEAD_SEG_1
//     SURFACE_AREA_FACE=WDZONE_HEAD_SEG_1 FACE_WIDTH=KIN_LSEG_1
// hyd: WIND_10M=KIN_SEG_2 VERT_DIFFUSIVITY_CAPPED=TRANS_LSEG_2 HORIZ_FLUX=TRANS_LSEG_1
//     HORIZ_DIFFUSIVITY_FACE=TRANS_LSEG_3 JUNCTION_SIDE_FLOW=HEAD_LSEG_1
//     JUNCTION_MOMENTUM=HEAD_LSEG_2 JUNCTION_ANGLE=HEAD_S_1 UP_HEAD_VOLUME=HEAD_LBR_2
//     DOWN_HEAD_VOLUME=HEAD_LBR_1
// bnd: QIN_INPUT=INPUT_BR_4 TIN_INPUT=INPUT_BR_5 CIN_INPUT=INPUT_CBR_1
//     INFLOW_INTERPOLATION_ON=INPUT_BR_10 DIST_TRIB_INTERPOLATION_ON=INPUT_BR_9
//     HEAD_INTERPOLATION_ON=INPUT_BR_8 DIST_TRIB_ON=INPUT_BR_11 QPR=INPUT_BR_7 TPR=INPUT_BR_6
//     CPR=INPUT_CBR_2 TUH=INPUT_LBR_2 TDH=INPUT_LBR_1 CUH=INPUT_LCBR_2 CDH=INPUT_LCBR_1
//     INFLOW_CONC_WORD=CIN_SWITCH DTRIB_CONC_WORD=CDT_SWITCH PRECIP_CONC_WORD=CPR_SWITCH
//     CIN_COUNT=INPUT_BR_2 CDT_COUNT=INPUT_BR_1 CPR_COUNT=INPUT_BR_3 CIN_LIST=INPUT_C_3
//     CDT_LIST=INPUT_C_2 CPR_LIST=INPUT_C_1 TR_INTERPOLATION_ON=INPUT_TR_2 CTR_COUNT=INPUT_TR_1
//     TRIB_CONC_WORD=CTR_SWITCH CTR_LIST=INPUT_CTR_1 WD_ZONE_TOP=WDZONE_OUT_2
//     WD_ZONE_BOTTOM=WDZONE_OUT_1 WD_INTERPOLATION_ON=INPUT_WD_1
// heat: CONDUCTION_FLUX=HEAT_SEG_2 EVAPORATION_FLUX=HEAT_SEG_3 BACK_RADIATION=HEAT_SEG_4
//     LONG_WAVE=LONG_WAVE_RADIATION WIND_FN_A=CR013_6 WIND_FN_B=CR013_7 WIND_FN_C=CR013_8
//     WIND_HEIGHT=CR013_9 SHADE_COMPUTED=INPUT_SEG_1 TREE_TOP_LEFT=INPUT_HEAT_SEG_1
//     TREE_TOP_RIGHT=INPUT_HEAT_SEG_2 TREE_DISTANCE_LEFT=INPUT_HEAT_SEG_3
//     TREE_DISTANCE_RIGHT=INPUT_HEAT_SEG_4 DENSITY_LEFT_WINDOW=INPUT_HEAT_SEG_5
//     DENSITY_LEFT_OTHER=INPUT_HEAT_SEG_6 DENSITY_RIGHT_WINDOW=INPUT_HEAT_SEG_7
//     DENSITY_RIGHT_OTHER=INPUT_HEAT_SEG_8 WINDOW_START_DAY=INPUT_HEAT_SEG_9
//     WINDOW_END_DAY=INPUT_HEAT_SEG_10 ICE_COVER=KIN_SEG_1
// con: CONST_MULTIPLIER=PRINT_C_1 TISS=KIN_LSEG_3 DERIVED_MULTIPLIER=PRINT_D23_1
//     FLUX_SELECTED=KIN_F73WB_1 FLUX_SELECTED_COUNT=KIN_WB_1 ALG_RATE=ALG_RATES
//     ALG_GROWTH=ALG_GROWTH_RATE ALG_RESPIRATION=ALG_RESP_RATE ALG_EXCRETION=ALG_EXCR_RATE
//     ALG_MORTALITY=ALG_MORT_RATE ALG_SETTLING=ALG_SETTLING_RATE EPI_RATE=EPI_RATES
//     EPI_GROWTH=EPI_GROWTH_RATE EPI_RESPIRATION=EPI_RESP_RATE EPI_EXCRETION=EPI_EXCR_RATE
//     EPI_MORTALITY=EPI_MORT_RATE EPI_LOSS=EPI_BURIAL_RATE EPIPHYTON=KIN_LSEGEPI_1
//     EPI_AREA=KIN_PRINT_LSEGEPI_1 SEDIMENT=KIN_PRINT_LSEG_1
// kin: EXT_WATER=WB_SERIES EXT_SS=CR134_2 EXT_POM=CR134_3 SURFACE_ABSORPTION=CR134_4
//     EXT_ALG=CR135_1 GEN_THETA=CR136_1 GEN_ZERO_DECAY=CR136_2 GEN_DECAY=CR136_3
//     GEN_SETTLING=CR136_4 SS_SETTLING=CR137_1 ALG_MAX_GROWTH=CR138_1 ALG_MAX_RESP=CR138_2
//     ALG_MAX_EXCR=CR138_3 ALG_MAX_MORT=CR138_4 ALG_SETTLING_VELOCITY=CR138_5
//     ALG_P_HALF_SAT=CR138_6 ALG_N_HALF_SAT=CR138_7 ALG_SI_HALF_SAT=CR138_8 ALG_LIGHT_SAT=CR138_9
//     ALG_T1=CR139_1 ALG_T2=CR139_2 ALG_T3=CR139_3 ALG_T4=CR139_4 ALG_K1=CR139_5 ALG_K2=CR139_6
//     ALG_K3=CR139_7 ALG_K4=CR139_8 ALG_P_FRACTION=CR140_1 ALG_N_FRACTION=CR140_2
//     ALG_C_FRACTION=CR140_3 ALG_SI_FRACTION=CR140_4 ALG_CHLA_RATIO=CR140_5
//     ALG_POM_FRACTION=CR140_6 ALG_NH4_PREF_EQ=CR140_7 ALG_NH4_PREF_HALF_SAT=CR140_8
//     ALG_O2_RESP=CR166_1 ALG_O2_GROWTH=CR166_2 EPI_MAX_GROWTH=CR147_1 EPI_MAX_RESP=CR147_2
//     EPI_MAX_EXCR=CR147_3 EPI_MAX_MORT=CR147_4 EPI_BURIAL=CR147_5 EPI_P_HALF_SAT=CR147_6
//     EPI_N_HALF_SAT=CR147_7 EPI_SI_HALF_SAT=CR147_8 EPI_LIGHT_SAT=CR148_1
//     EPI_AREA_HALF_SAT=CR148_2 EPI_NH4_PREF_EQ=CR148_3 EPI_NH4_PREF_HALF_SAT=CR148_4
//     EPI_T1=CR149_1 EPI_T2=CR149_2 EPI_T3=CR149_3 EPI_T4=CR149_4 EPI_K1=CR149_5 EPI_K2=CR149_6
//     EPI_K3=CR149_7 EPI_K4=CR149_8 EPI_P_FRACTION=CR150_1 EPI_N_FRACTION=CR150_2
//     EPI_C_FRACTION=CR150_3 EPI_SI_FRACTION=CR150_4 EPI_POM_FRACTION=CR150_6 EPI_O2_RESP=CR167_1
//     EPI_O2_GROWTH=CR167_2 LDOM_DECAY=CR151_1 RDOM_DECAY=CR151_2 LDOM_TO_RDOM=CR151_3
//     LPOM_DECAY=CR152_1 RPOM_DECAY=CR152_2 LPOM_TO_RPOM=CR152_3 POM_SETTLING=CR152_4
//     OM_P_FRACTION=CR153_1 OM_N_FRACTION=CR153_2 OM_C_FRACTION=CR153_3 OM_SI_FRACTION=CR153_4
//     OM_T1=CR154_1 OM_T2=CR154_2 OM_K1=CR154_3 OM_K2=CR154_4 CBOD_DECAY=CR155_1
//     CBOD_THETA=CR155_2 CBOD_O2_RATIO=CR155_3 CBOD_P_RATIO=CR156_1 CBOD_N_RATIO=CR156_2
//     CBOD_C_RATIO=CR156_3 PO4_SED_RELEASE=CR157_1 PO4_PARTITION=CR157_2 NH4_SED_RELEASE=CR158_1
//     NH4_DECAY=CR158_2 NH4_T1=CR159_1 NH4_T2=CR159_2 NH4_K1=CR159_3 NH4_K2=CR159_4
//     NO3_DECAY=CR160_1 NO3_SED_UPTAKE=CR160_2 NO3_T1=CR161_1 NO3_T2=CR161_2 NO3_K1=CR161_3
//     NO3_K2=CR161_4 DSI_SED_RELEASE=CR162_1 PBSI_SETTLING=CR162_2 PBSI_DECAY=CR162_3
//     DSI_PARTITION=CR162_4 FE_SED_RELEASE=CR163_1 FE_SETTLING=CR163_2 SOD_C_RATIO=CR164_1
//     O2_NH4_RATIO=CR165_1 O2_OM_RATIO=CR165_2 DO_LIMIT=CR168_1 SED_DECAY=CR169_4 SED_T1=CR170_1
//     SED_T2=CR170_2 SED_K1=CR170_3 SED_K2=CR170_4 SOD=CR171_1 REAER_TYPE=CR172_1
//     REAER_EQUATION=CR172_2 REAER_COEF_A=CR172_3 REAER_COEF_B=CR172_4 REAER_COEF_C=CR172_5
//     REAER_COEF_D=CR172_6
// init: SED_INITIAL=SED_INITIAL_VALUE EPI_INITIAL=EPI_INITIAL_VALUE
//     CONST_INITIAL=CONST_INITIAL_CONC
// opt: SEDIMENT_WORD=SED_ACTIVE_SWITCH WIND_OFF=INPUT_WB_6 INFLOW_OFF=INPUT_WB_5
//     OUTFLOW_OFF=INPUT_WB_4 HEAT_EXCHANGE_OFF=INPUT_WB_3 HEAT_TERM_BY_TERM=TERM_BY_TERM
//     WIND_FUNCTION_ON=HEAT_WB_1 MET_INTERPOLATION_ON=INPUT_WB_2 ICE_ON=PRINT_WB_1
//     PH_CARBONATE_ON=CARBONATE_ON WB_SERIES_INTERPOLATION_ON=INPUT_WB_1
//     EPIPHYTON_WORD=EPI_ACTIVE_SWITCH EPIPHYTON_ON=EPI_ON DO_ON=PRINT_S_1
// out: SNAPSHOT_SEGS=SNAPSHOT_SEGMENTS SNAPSHOT_FIRST_POS=SNAPSHOT_FIRST
//     SNAPSHOT_INACTIVE_POS=SNAPSHOT_SKIP_LIST SNAPSHOT_INACTIVE_COUNT=SNAPSHOT_SKIP_COUNT
//     CONST_PRINT=PRINT_CWB_1 DERIVED_PRINT=PRINT_D23WB_1 HYDRO_PRINT=PRINT_H15WB_1
//     EPI_PRINT=PRINT_WBEPI_1 ALG_LIMIT_PRINT=PRINT_ALG_1 SEDIMENT_PRINT=PRINT_WB_2
//     CELL_TEXT=PRINT_LSEG_1 LIMIT_TEXT=PRINT_LSEG_2
// elem: BR_STR_COUNT=CR018_1 STR_INTERPOLATION_ON=INPUT_STRBR_1 STR_ELEVATION=WDZONE_STRBR_2
//     STR_WIDTH=WDZONE_STRBR_1 STR_LAYER_FLOW=WDZONE_L_1 PIPE_SEG_UP=CR031_1 PIPE_SEG_DOWN=CR031_2
//     PIPE_INVERT_UP=CR031_3 PIPE_INVERT_DOWN=CR031_4 PIPE_DIAMETER=CR031_5 PIPE_LENGTH=CR031_6
//     PIPE_MANNING=CR031_7 PIPE_LOSS=CR031_8 PIPE_CENTRE_LEVEL=PIPE_PI_1 PIPE_BR_UP=PIPE_PI_2
//     PIPE_BR_DOWN=PIPE_PI_3 PIPE_WB_DOWN=PIPE_PI_4 PIPE_WB_UP=PIPE_PI_5 CULVERT_FLOW=PIPE_PI_7
//     CULVERT_LAST_FLOW=PIPE_PI_6 CULVERT_LAST_SUBSTEP=PIPE_PI_8 CULVERT_DEPTH=PIPE_19PI_1
//     CULVERT_DEPTH_OLD=PIPE_19PI_2 CULVERT_VELOCITY=PIPE_19PI_3 CULVERT_VELOCITY_OLD=PIPE_19PI_4
//     SPILLWAY_UP_SEG=CR034_1 SPILLWAY_DOWN_SEG=CR034_2 SPILLWAY_CREST=CR034_3
//     SPILLWAY_FREE_COEF=CR034_4 SPILLWAY_FREE_EXP=CR034_5 SPILLWAY_SUB_COEF=CR034_6
//     SPILLWAY_SUB_EXP=CR034_7 SPILLWAY_LATERAL=SPILL_SP_1 SPILLWAY_DOWN_BRANCH=SPILL_SP_2
//     SPILLWAY_UP_BRANCH=SPILL_SP_3 SPILLWAY_DOWN_WB=SPILL_SP_4 SPILLWAY_UP_WB=SPILL_SP_5
//     SPILLWAY_FLOW=GAS_SPILL_SP_1 SPILLWAY_GAS_EQ=CR037_2 SPILLWAY_GAS_A=CR037_3
//     SPILLWAY_GAS_B=CR037_4 SPILLWAY_GAS_C=CR037_5 GATE_UP_SEG=CR038_1 GATE_DOWN_SEG=CR038_2
//     GATE_SILL=CR038_3 GATE_FREE_COEF=CR038_4 GATE_FREE_HEAD_EXP=CR038_5
//     GATE_FREE_OPEN_EXP=CR038_6 GATE_SUB_COEF=CR038_7 GATE_SUB_HEAD_EXP=CR038_8
//     GATE_SUB_OPEN_EXP=CR038_9 GATE_WEIR_COEF=CR039_1 GATE_WEIR_EXP=CR039_2
//     GATE_WEIR_SUB_COEF=CR039_3 GATE_WEIR_SUB_EXP=CR039_4 GATE_SERIES_MODE=CR039_5
//     GATE_LATERAL=GATE_GT_1 GATE_DOWN_BRANCH=GATE_GT_2 GATE_UP_BRANCH=GATE_GT_3
//     GATE_DOWN_WB=GATE_GT_4 GATE_UP_WB=GATE_GT_5 GATE_FLOW=GAS_GATE_GT_1 GATE_GAS_EQ=CR042_2
//     GATE_GAS_A=CR042_3 GATE_GAS_B=CR042_4 GATE_GAS_C=CR042_5
// trans: TRANS_RATE=TRANS_AUX1 TRANS_SOURCE=TRANS_AUX2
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
