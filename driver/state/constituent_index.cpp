/*
 * Numbers the constituents in one unbroken chain, each index built on the one before, and counts
 * them separately in 64 bits so that the total can be checked before the 32-bit chain is formed.
 */
#include "driver/state/constituent_index.h"

namespace zv {

namespace {
// Single constituents from PO4 to RPOM and the three after the algae.
constexpr std::int32_t kPhosphateToRefractory = 10;
constexpr std::int32_t kOxygenToAlkalinity = 3;
}  // namespace

ConstituentIndex constituent_index(const Dimensions& d) {
    ConstituentIndex x;
    x.IDX_GEN_LAST = d.NGENERIC + 1;
    x.IDX_SS_FIRST = x.IDX_GEN_LAST + 1;
    // A group of size 0 ends one before it starts and takes no number: with NSOLIDS = 0, IDX_PO4
    // equals IDX_SS_FIRST.
    x.IDX_SS_LAST = x.IDX_SS_FIRST + d.NSOLIDS - 1;
    x.IDX_PO4 = x.IDX_SS_LAST + 1;
    x.IDX_NH4 = x.IDX_PO4 + 1;
    x.IDX_NO3 = x.IDX_NH4 + 1;
    x.IDX_DSI = x.IDX_NO3 + 1;
    x.IDX_PBSI = x.IDX_DSI + 1;
    x.IDX_FE = x.IDX_PBSI + 1;
    x.IDX_LDOM = x.IDX_FE + 1;
    x.IDX_RDOM = x.IDX_LDOM + 1;
    x.IDX_LPOM = x.IDX_RDOM + 1;
    x.IDX_RPOM = x.IDX_LPOM + 1;
    x.IDX_CBOD_FIRST = x.IDX_RPOM + 1;
    x.IDX_CBOD_LAST = x.IDX_CBOD_FIRST + d.NCBOD - 1;
    x.IDX_ALG_FIRST = x.IDX_CBOD_LAST + 1;
    x.IDX_ALG_LAST = x.IDX_ALG_FIRST + d.NALGAE - 1;
    x.IDX_DO = x.IDX_ALG_LAST + 1;
    x.IDX_TIC = x.IDX_DO + 1;
    x.IDX_ALK = x.IDX_TIC + 1;
    return x;
}

std::int64_t constituent_count(const Dimensions& d) {
    // The 64-bit first term makes the whole sum 64-bit. It must equal IDX_ALK.
    return std::int64_t{1} + d.NGENERIC + d.NSOLIDS + kPhosphateToRefractory + d.NCBOD + d.NALGAE +
           kOxygenToAlkalinity;
}

}  // namespace zv
