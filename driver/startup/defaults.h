// Zeroing and defaults of the model storage, once at start-up: after the
// readers of the control file, the bathymetry, "graph.npt" and (on a
// continued run) the restart file, and after the error and warning files are
// opened; before the option switches.
//
// Three groups, in this order:
//   1. every run: the index arrays, work fields, current input values and
//      step-to-step scalars that later set-up fills, to zero or FALSE;
//   2. a fresh run only: the state and history that a continued run takes
//      from the restart file, to zero; then KLIM = ILIM = 1 and KTWB = 2;
//   3. every run: the non-zero defaults (and the FALSE start of the switches
//      that later steps may set).
// Nothing that the control file or the bathymetry provided is touched,
// except that the constituent and derived short names are right-justified
// and, with constituents off, the algal, epiphyton, suspended-solids and
// CBOD group counts become 0.
#pragma once

#include <cstddef>

#include "driver/core/text.h"

namespace zv {

struct Model;

// The text with its trailing blanks moved to the front.
template <std::size_t N>
Text<N> right_justified(const Text<N>& t) {
    const std::size_t n = t.trimmed().size();
    Text<N> r;
    for (std::size_t k = 0; k < n; ++k) r[N - n + k] = t[k];
    return r;
}

void zero_and_default_storage(Model& m);

}  // namespace zv
