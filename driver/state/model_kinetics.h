// Kinetic coefficients of the control file (R134 to R172).
// The comment of each array gives its shape (the counts of its dimensions,
// first index fastest, lower bound 1) and, in brackets, the other names by
// which the same item is known.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/core/text.h"

namespace zv {

struct KineticCoefficients {
    // Light (R134, R135)
    Array<double, 1> EXT_WATER;  // NWBODY: light extinction of the water [also WB_SERIES]
    Array<double, 1> EXT_SS;  // NWBODY: extinction per unit suspended solids [also CR134_2]
    // NWBODY: extinction per unit particulate organic matter [also CR134_3]
    Array<double, 1> EXT_POM;
    // NWBODY: short-wave fraction absorbed at the surface [also CR134_4]
    Array<double, 1> SURFACE_ABSORPTION;
    Array<double, 1> EXT_ALG;  // NALGAE: extinction per unit algae [also CR135_1]

    // Generic constituents, suspended solids (R136, R137)
    Array<double, 1> GEN_THETA;  // NGENERIC: temperature coefficient [also CR136_1]
    Array<double, 1> GEN_ZERO_DECAY;  // NGENERIC: zero-order decay [also CR136_2]
    Array<double, 1> GEN_DECAY;  // NGENERIC: first-order decay [also CR136_3]
    Array<double, 1> GEN_SETTLING;  // NGENERIC: settling velocity [also CR136_4]
    Array<double, 1> SS_SETTLING;  // NSOLIDS: settling velocity [also CR137_1]

    // Algal groups (R138 to R140, R166)
    Array<double, 1> ALG_MAX_GROWTH;  // NALGAE: maximum growth rate [also CR138_1]
    Array<double, 1> ALG_MAX_RESP;  // NALGAE: maximum respiration rate [also CR138_2]
    Array<double, 1> ALG_MAX_EXCR;  // NALGAE: maximum excretion rate [also CR138_3]
    Array<double, 1> ALG_MAX_MORT;  // NALGAE: maximum mortality rate [also CR138_4]
    Array<double, 1> ALG_SETTLING_VELOCITY;  // NALGAE: settling velocity [also CR138_5]
    Array<double, 1> ALG_P_HALF_SAT;  // NALGAE: phosphorus half-saturation [also CR138_6]
    Array<double, 1> ALG_N_HALF_SAT;  // NALGAE: nitrogen half-saturation [also CR138_7]
    Array<double, 1> ALG_SI_HALF_SAT;  // NALGAE: silica half-saturation [also CR138_8]
    Array<double, 1> ALG_LIGHT_SAT;  // NALGAE: saturating light [also CR138_9]
    Array<double, 1> ALG_T1;  // NALGAE: temperature-multiplier T1 [also CR139_1]
    Array<double, 1> ALG_T2;  // NALGAE: T2 [also CR139_2]
    Array<double, 1> ALG_T3;  // NALGAE: T3 [also CR139_3]
    Array<double, 1> ALG_T4;  // NALGAE: T4 [also CR139_4]
    Array<double, 1> ALG_K1;  // NALGAE: K1 [also CR139_5]
    Array<double, 1> ALG_K2;  // NALGAE: K2 [also CR139_6]
    Array<double, 1> ALG_K3;  // NALGAE: K3 [also CR139_7]
    Array<double, 1> ALG_K4;  // NALGAE: K4 [also CR139_8]
    Array<double, 1> ALG_P_FRACTION;  // NALGAE: phosphorus fraction [also CR140_1]
    Array<double, 1> ALG_N_FRACTION;  // NALGAE: nitrogen fraction [also CR140_2]
    Array<double, 1> ALG_C_FRACTION;  // NALGAE: carbon fraction [also CR140_3]
    Array<double, 1> ALG_SI_FRACTION;  // NALGAE: silica fraction [also CR140_4]
    Array<double, 1> ALG_CHLA_RATIO;  // NALGAE: algae to chlorophyll ratio [also CR140_5]
    Array<double, 1> ALG_POM_FRACTION;  // NALGAE: particulate fraction of dead algae [also CR140_6]
    Array<std::int32_t, 1> ALG_NH4_PREF_EQ;  // NALGAE: ammonium preference equation [also CR140_7]
    // NALGAE: ammonium preference half-saturation [also CR140_8]
    Array<double, 1> ALG_NH4_PREF_HALF_SAT;
    Array<double, 1> ALG_O2_RESP;  // NALGAE: oxygen of respiration [also CR166_1]
    Array<double, 1> ALG_O2_GROWTH;  // NALGAE: oxygen of growth [also CR166_2]

    // Epiphyton groups (R147 to R150, R167)
    Array<double, 1> EPI_MAX_GROWTH;  // NEPDIM: maximum growth rate [also CR147_1]
    Array<double, 1> EPI_MAX_RESP;  // NEPDIM: maximum respiration rate [also CR147_2]
    Array<double, 1> EPI_MAX_EXCR;  // NEPDIM: maximum excretion rate [also CR147_3]
    Array<double, 1> EPI_MAX_MORT;  // NEPDIM: maximum mortality rate [also CR147_4]
    Array<double, 1> EPI_BURIAL;  // NEPDIM: burial coefficient [also CR147_5]
    Array<double, 1> EPI_P_HALF_SAT;  // NEPDIM: phosphorus half-saturation [also CR147_6]
    Array<double, 1> EPI_N_HALF_SAT;  // NEPDIM: nitrogen half-saturation [also CR147_7]
    Array<double, 1> EPI_SI_HALF_SAT;  // NEPDIM: silica half-saturation [also CR147_8]
    Array<double, 1> EPI_LIGHT_SAT;  // NEPDIM: saturating light [also CR148_1]
    Array<double, 1> EPI_AREA_HALF_SAT;  // NEPDIM: crowding half-saturation [also CR148_2]
    Array<std::int32_t, 1> EPI_NH4_PREF_EQ;  // NEPDIM: ammonium preference equation [also CR148_3]
    // NEPDIM: ammonium preference half-saturation [also CR148_4]
    Array<double, 1> EPI_NH4_PREF_HALF_SAT;
    Array<double, 1> EPI_T1;  // NEPDIM: temperature-multiplier T1 [also CR149_1]
    Array<double, 1> EPI_T2;  // NEPDIM: T2 [also CR149_2]
    Array<double, 1> EPI_T3;  // NEPDIM: T3 [also CR149_3]
    Array<double, 1> EPI_T4;  // NEPDIM: T4 [also CR149_4]
    Array<double, 1> EPI_K1;  // NEPDIM: K1 [also CR149_5]
    Array<double, 1> EPI_K2;  // NEPDIM: K2 [also CR149_6]
    Array<double, 1> EPI_K3;  // NEPDIM: K3 [also CR149_7]
    Array<double, 1> EPI_K4;  // NEPDIM: K4 [also CR149_8]
    Array<double, 1> EPI_P_FRACTION;  // NEPDIM: phosphorus fraction [also CR150_1]
    Array<double, 1> EPI_N_FRACTION;  // NEPDIM: nitrogen fraction [also CR150_2]
    Array<double, 1> EPI_C_FRACTION;  // NEPDIM: carbon fraction [also CR150_3]
    Array<double, 1> EPI_SI_FRACTION;  // NEPDIM: silica fraction [also CR150_4]
    Array<double, 1> CR150_5;  // NEPDIM: stored, read by no computation
    // NEPDIM: particulate fraction of dead epiphyton [also CR150_6]
    Array<double, 1> EPI_POM_FRACTION;
    Array<double, 1> EPI_O2_RESP;  // NEPDIM: oxygen of respiration [also CR167_1]
    Array<double, 1> EPI_O2_GROWTH;  // NEPDIM: oxygen of growth [also CR167_2]

    // Organic matter (R151 to R154)
    Array<double, 1> LDOM_DECAY;  // NWBODY: LDOM decay rate [also CR151_1]
    Array<double, 1> RDOM_DECAY;  // NWBODY: RDOM decay rate [also CR151_2]
    Array<double, 1> LDOM_TO_RDOM;  // NWBODY: LDOM to RDOM rate [also CR151_3]
    Array<double, 1> LPOM_DECAY;  // NWBODY: LPOM decay rate [also CR152_1]
    Array<double, 1> RPOM_DECAY;  // NWBODY: RPOM decay rate [also CR152_2]
    Array<double, 1> LPOM_TO_RPOM;  // NWBODY: LPOM to RPOM rate [also CR152_3]
    // NWBODY: settling velocity of particulate organic matter [also CR152_4]
    Array<double, 1> POM_SETTLING;
    Array<double, 1> OM_P_FRACTION;  // NWBODY: phosphorus fraction [also CR153_1]
    Array<double, 1> OM_N_FRACTION;  // NWBODY: nitrogen fraction [also CR153_2]
    Array<double, 1> OM_C_FRACTION;  // NWBODY: carbon fraction [also CR153_3]
    Array<double, 1> OM_SI_FRACTION;  // NWBODY: silica fraction [also CR153_4]
    Array<double, 1> OM_T1;  // NWBODY: temperature-multiplier T1 [also CR154_1]
    Array<double, 1> OM_T2;  // NWBODY: T2 [also CR154_2]
    Array<double, 1> OM_K1;  // NWBODY: K1 [also CR154_3]
    Array<double, 1> OM_K2;  // NWBODY: K2 [also CR154_4]

    // CBOD groups (R155, R156)
    Array<double, 1> CBOD_DECAY;  // NCBOD: decay rate [also CR155_1]
    Array<double, 1> CBOD_THETA;  // NCBOD: temperature coefficient [also CR155_2]
    Array<double, 1> CBOD_O2_RATIO;  // NCBOD: oxygen per unit CBOD [also CR155_3]
    Array<double, 1> CBOD_P_RATIO;  // NCBOD: phosphorus per unit CBOD [also CR156_1]
    Array<double, 1> CBOD_N_RATIO;  // NCBOD: nitrogen per unit CBOD [also CR156_2]
    Array<double, 1> CBOD_C_RATIO;  // NCBOD: carbon per unit CBOD [also CR156_3]

    // Nutrients (R157 to R163)
    Array<double, 1> PO4_SED_RELEASE;  // NWBODY: phosphate release per unit SOD [also CR157_1]
    Array<double, 1> PO4_PARTITION;  // NWBODY: phosphate partition coefficient [also CR157_2]
    Array<double, 1> NH4_SED_RELEASE;  // NWBODY: ammonium release per unit SOD [also CR158_1]
    Array<double, 1> NH4_DECAY;  // NWBODY: nitrification rate [also CR158_2]
    Array<double, 1> NH4_T1;  // NWBODY: temperature-multiplier T1 [also CR159_1]
    Array<double, 1> NH4_T2;  // NWBODY: T2 [also CR159_2]
    Array<double, 1> NH4_K1;  // NWBODY: K1 [also CR159_3]
    Array<double, 1> NH4_K2;  // NWBODY: K2 [also CR159_4]
    Array<double, 1> NO3_DECAY;  // NWBODY: denitrification rate [also CR160_1]
    Array<double, 1> NO3_SED_UPTAKE;  // NWBODY: sediment uptake velocity [also CR160_2]
    Array<double, 1> NO3_T1;  // NWBODY: temperature-multiplier T1 [also CR161_1]
    Array<double, 1> NO3_T2;  // NWBODY: T2 [also CR161_2]
    Array<double, 1> NO3_K1;  // NWBODY: K1 [also CR161_3]
    Array<double, 1> NO3_K2;  // NWBODY: K2 [also CR161_4]
    Array<double, 1> DSI_SED_RELEASE;  // NWBODY: silica release per unit SOD [also CR162_1]
    // NWBODY: settling velocity of particulate silica [also CR162_2]
    Array<double, 1> PBSI_SETTLING;
    Array<double, 1> PBSI_DECAY;  // NWBODY: decay rate of particulate silica [also CR162_3]
    Array<double, 1> DSI_PARTITION;  // NWBODY: silica partition coefficient [also CR162_4]
    Array<double, 1> FE_SED_RELEASE;  // NWBODY: iron release per unit SOD [also CR163_1]
    Array<double, 1> FE_SETTLING;  // NWBODY: iron settling velocity [also CR163_2]

    // Oxygen, carbon, sediment (R164, R165, R168 to R172)
    Array<double, 1> SOD_C_RATIO;  // NWBODY: carbon per unit SOD [also CR164_1]
    Array<double, 1> O2_NH4_RATIO;  // NWBODY: oxygen per unit nitrification [also CR165_1]
    Array<double, 1> O2_OM_RATIO;  // NWBODY: oxygen per unit organic matter [also CR165_2]
    double DO_LIMIT = 0.0;  // oxygen below which anoxic processes run [also CR168_1]
    Array<double, 1> SED_DECAY;  // NWBODY: sediment decay rate [also CR169_4]
    // NWBODY: factor of the sediment oxygen demand of the waterbody's segments
    Array<double, 1> CR169_5;
    Array<double, 1> CR169_6;  // NWBODY: factor of the waterbody's initial sediment field
    Array<double, 1> SED_T1;  // NWBODY: temperature-multiplier T1 [also CR170_1]
    Array<double, 1> SED_T2;  // NWBODY: T2 [also CR170_2]
    Array<double, 1> SED_K1;  // NWBODY: K1 [also CR170_3]
    Array<double, 1> SED_K2;  // NWBODY: K2 [also CR170_4]
    Array<double, 1> SOD;  // NSEGMENT: sediment oxygen demand [also CR171_1]
    Array<Text<8>, 1> REAER_TYPE;  // NWBODY: "   RIVER", "    LAKE" or " ESTUARY" [also CR172_1]
    Array<std::int32_t, 1> REAER_EQUATION;  // NWBODY: reaeration equation number [also CR172_2]
    Array<double, 1> REAER_COEF_A;  // NWBODY: reaeration coefficient A [also CR172_3]
    Array<double, 1> REAER_COEF_B;  // NWBODY: reaeration coefficient B [also CR172_4]
    Array<double, 1> REAER_COEF_C;  // NWBODY: reaeration coefficient C [also CR172_5]
    Array<double, 1> REAER_COEF_D;  // NWBODY: reaeration coefficient D [also CR172_6]
};

}  // namespace zv
