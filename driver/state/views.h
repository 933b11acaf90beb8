// Named views: fixed windows onto slices of the model arrays under which a
// constituent, a group, a hydrodynamic quantity, a derived constituent, a
// kinetic flux or a column of the output-unit table is addressed. A view
// owns nothing; writing through it writes the very element of its array.
#pragma once

#include <cstdint>

namespace zv {

struct Model;

// Points every fixed view at its slice. Runs once, right after the model
// arrays are allocated; the views stay valid for the run because their
// arrays are never reallocated.
void set_named_views(Model& m);

// The transport pointers of the heat pass: T_HEAT -> T2, with the sources of
// HEAT_SOURCE and the rates of HEAT_RATE, a field of zeros of its own:
// temperature has no per-volume rate.
void point_transport_at_heat(Model& m);
// The transport pointers of the constituent pass for constituent c:
// CONC_B -> CONC_A, with the rates of CONC_SOURCE and the sources of
// CONC_SOURCE_B.
void point_transport_at_constituent(Model& m, std::int32_t c);

}  // namespace zv
