// Volume, energy and mass balances.
// The comment of each array gives its shape (the counts of its dimensions,
// first index fastest, lower bound 1) and, in brackets, the other names by
// which the same item is known.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "driver/core/text.h"

namespace zv {

struct Balances {
    // Per-branch cumulative volumes
    Array<double, 1> VOLEV;  // NBRANCH: evaporation
    Array<double, 1> VB_PRECIPITATION;  // NBRANCH: precipitation
    Array<double, 1> VB_TRIBUTARY;  // NBRANCH: tributaries and element inflows
    Array<double, 1> VB_DISTRIBUTED;  // NBRANCH: distributed tributary
    Array<double, 1> VB_WITHDRAWAL;  // NBRANCH: withdrawals and element outflows
    Array<double, 1> VB_INFLOW;  // NBRANCH: branch inflow
    Array<double, 1> VB_OUTFLOW;  // NBRANCH: branch outflow
    Array<double, 1> VB_UP_HEAD;  // NBRANCH: upstream head face
    Array<double, 1> VB_DOWN_HEAD;  // NBRANCH: downstream head face
    Array<double, 1> VOLSBR;  // NBRANCH: spatial volume change
    Array<double, 1> VOLTBR;  // NBRANCH: temporal volume change
    Array<double, 1> BR_VOLUME_CHANGE;  // NBRANCH: volume change of the step

    // Per-branch cumulative heat
    Array<double, 1> EB_EVAPORATION;  // NBRANCH: evaporation
    Array<double, 1> EB_PRECIPITATION;  // NBRANCH: precipitation
    Array<double, 1> EB_TRIBUTARY;  // NBRANCH: tributaries and element inflows
    Array<double, 1> EB_DISTRIBUTED;  // NBRANCH: distributed tributary
    Array<double, 1> EB_WITHDRAWAL;  // NBRANCH: withdrawals and element outflows
    Array<double, 1> EB_UP_HEAD;  // NBRANCH: upstream head face
    Array<double, 1> EB_DOWN_HEAD;  // NBRANCH: downstream head face
    Array<double, 1> EB_INFLOW;  // NBRANCH: branch inflow
    Array<double, 1> EB_OUTFLOW;  // NBRANCH: branch outflow
    Array<double, 1> EB_SURFACE;  // NBRANCH: surface exchange and short-wave
    Array<double, 1> EB_SEDIMENT;  // NBRANCH: sediment heat exchange
    Array<double, 1> EB_ICE;  // NBRANCH: ice terms
    Array<double, 1> ESBR;  // NBRANCH: spatially integrated energy
    Array<double, 1> ETBR;  // NBRANCH: temporally integrated energy
    Array<double, 1> BR_INITIAL_ENERGY;  // NBRANCH: energy at the start of a fresh run

    // Per waterbody
    Array<double, 1> VOLSR;  // NWBODY: sum of VOLSBR
    Array<double, 1> VOLTR;  // NWBODY: sum of VOLTBR
    Array<double, 1> PERCENT_VOLUME_ERROR;  // NWBODY: 100 (VOLTR - VOLSR) / VOLSR
    Array<double, 1> ESR;  // NWBODY: sum of ESBR
    Array<double, 1> ETR;  // NWBODY: sum of ETBR

    // Mass
    Array<double, 2> CMBRS;  // NCONSTITUENT x NBRANCH: spatially integrated mass
    Array<double, 2> CMBRT;  // NCONSTITUENT x NBRANCH: temporally integrated mass
};

}  // namespace zv
