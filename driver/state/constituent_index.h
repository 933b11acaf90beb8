// The constituent index chain: one fixed index per constituent, from the
// group counts of the third dimension record.
#pragma once

#include <cstdint>

#include "driver/state/model_counts.h"

namespace zv {

// Dissolved solids 1, the generic constituents, the suspended-solids groups,
// PO4, NH4, NO3, DSi, PBSi, Fe, LDOM, RDOM, LPOM, RPOM, the CBOD groups, the
// algal groups, DO, TIC and alkalinity last, each entry starting right after
// the one before it. A group of count 0 is the empty range FIRST..FIRST-1.
// The counts are taken as they are; start-up has already refused negative
// ones and checks the sum (IDX_ALK) against the integer range.
ConstituentIndex constituent_index(const Dimensions& d);

// The last index of the chain for these counts, without the integer limit.
std::int64_t constituent_count(const Dimensions& d);

}  // namespace zv
