// Dimension counts of the control file, the counts derived from them, and
// the constituent index chain.
#pragma once

#include <cstdint>

#include "driver/state/model_constants.h"

namespace zv {

struct Dimensions {
    // Dimension record 1
    std::int32_t NWBODY = 0;    // waterbodies
    std::int32_t NBRANCH = 0;   // branches
    std::int32_t NSEGMENT = 0;  // segments, boundary segments included
    std::int32_t NLAYER = 0;    // layers
    // Dimension record 2
    std::int32_t NTRIBUTARY = 0;   // tributaries
    std::int32_t NSTRUCTURE = 0;   // most outlet structures of one branch; enlarged for the elements
    std::int32_t NINTWEIR = 0;     // internal weirs
    std::int32_t NWITHDRAWAL = 0;  // lateral withdrawals
    std::int32_t NFAMG = 0;        // gates
    std::int32_t NFAMS = 0;        // spillways
    std::int32_t NFAMP = 0;        // pipes (culverts)
    std::int32_t NFAMU = 0;        // pumps
    // Dimension record 3 (the four group counts become 0 when constituents are off)
    std::int32_t NGENERIC = 0;    // generic constituents
    std::int32_t NSOLIDS = 0;     // suspended-solids groups
    std::int32_t NALGAE = 0;      // algal groups
    std::int32_t NEPIPHYTON = 0;  // epiphyton groups
    std::int32_t NCBOD = 0;       // CBOD groups
    // Dimension record 4
    std::int32_t NDATEMAX = 0;  // longest date or frequency list
    // Derived right after the dimension records
    std::int32_t NCONSTITUENT = 0;    // last index of the constituent index chain
    std::int32_t NINFLOWPOINTS = 0;   // NTRIBUTARY + NFAMG + NFAMS + NFAMP + NFAMU
    std::int32_t NOUTFLOWPOINTS = 0;  // NWITHDRAWAL + NFAMG + NFAMS + NFAMP + NFAMU
    std::int32_t NEPDIM = 0;          // max(1, NEPIPHYTON)
    // Counts of later control records (R104, R109)
    std::int32_t NTIMESERIES = 0;      // time-series stations
    std::int32_t NWITHDRAWAL_OUT = 0;  // withdrawal-output segments

    static constexpr std::int32_t NKFLUX = zv::NKFLUX;
    static constexpr std::int32_t NHYDROOUT = zv::NHYDROOUT;
    static constexpr std::int32_t NDERIVED = zv::NDERIVED;
    static constexpr std::int32_t NCULVERT_TABLE = zv::NCULVERT_TABLE;
    static constexpr std::int32_t CULVERT_SYSTEM_SIZE = zv::CULVERT_SYSTEM_SIZE;
    static constexpr std::int32_t CULVERT_MAX_SIZE = zv::CULVERT_MAX_SIZE;
};

// Index of every constituent in the constituent dimension of CONC and the
// other constituent blocks. A group is the range FIRST..LAST, empty when
// LAST < FIRST.
struct ConstituentIndex {
    // Dissolved solids (or salinity) is always 1.
    static constexpr std::int32_t IDX_TDS = 1;
    std::int32_t IDX_GEN_LAST = 0;  // generic constituents are 2..IDX_GEN_LAST
    std::int32_t IDX_SS_FIRST = 0;
    std::int32_t IDX_SS_LAST = 0;
    std::int32_t IDX_PO4 = 0;
    std::int32_t IDX_NH4 = 0;
    std::int32_t IDX_NO3 = 0;
    std::int32_t IDX_DSI = 0;
    std::int32_t IDX_PBSI = 0;
    std::int32_t IDX_FE = 0;
    std::int32_t IDX_LDOM = 0;
    std::int32_t IDX_RDOM = 0;
    std::int32_t IDX_LPOM = 0;
    std::int32_t IDX_RPOM = 0;
    std::int32_t IDX_CBOD_FIRST = 0;
    std::int32_t IDX_CBOD_LAST = 0;
    std::int32_t IDX_ALG_FIRST = 0;
    std::int32_t IDX_ALG_LAST = 0;
    std::int32_t IDX_DO = 0;
    std::int32_t IDX_TIC = 0;
    std::int32_t IDX_ALK = 0;  // the last index: NCONSTITUENT
};

}  // namespace zv
