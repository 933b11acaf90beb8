// Private storage of the kinetics module (kinetics/): the temperature rate
// multipliers of every kinetic group and the per-cell work sums of the
// constituent operations, with the few values the module keeps between
// calls. The model holds it as Model::kinetics; the kinetics allocates it
// (ALLOCATE_KINETIC_ARRAYS, kinetics/kinetics_storage.h).
#pragma once

#include "driver/core/array.h"

namespace zv {

struct KineticsStorage {
    // Layer x segment
    Array<double, 2> ORGANIC_TMULT;          // organic-matter decay (OM_T1, OM_T2, OM_K1, OM_K2)
    Array<double, 2> NITRIFICATION_TMULT;    // nitrification (NH4_T1 .. NH4_K2)
    Array<double, 2> DENITRIFICATION_TMULT;  // denitrification (NO3_T1 .. NO3_K2)
    Array<double, 2> SEDIMENT_TMULT;         // sediment decay and SOD (SED_T1 .. SED_K2)
    Array<double, 2> PO4_CBOD_RELEASE;       // phosphate released by CBOD decay
    Array<double, 2> NH4_CBOD_RELEASE;       // ammonium released by CBOD decay
    Array<double, 2> TIC_CBOD_RELEASE;       // inorganic carbon released by CBOD decay
    Array<double, 2> DOM_SUM;                // LDOM + RDOM
    Array<double, 2> POM_SUM;                // LPOM + RPOM
    // Layer x segment x algal group
    Array<double, 3> ALG_TMULT_RISE;  // rising limb (ALG_T1, ALG_T2, ALG_K1, ALG_K2)
    Array<double, 3> ALG_TMULT_FALL;  // falling limb (ALG_T3, ALG_T4, ALG_K3, ALG_K4)
    Array<double, 3> ALG_TMULT;       // product of the two limbs
    // Layer x segment x epiphyton group
    Array<double, 3> EPI_TMULT_RISE;
    Array<double, 3> EPI_TMULT_FALL;
    Array<double, 3> EPI_TMULT;

    // Kept between calls
    double NH4_PREFERENCE = 0.0;  // nitrogen preference of the group being computed
    double NO3_PREFERENCE = 0.0;
    double DO_SAT = 0.0;          // saturation last computed for a surface cell
    double IONIC_STRENGTH = 0.0;  // carried from one cell to the next by the pH iteration
};

}  // namespace zv
