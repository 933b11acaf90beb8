// The table of the 73 kinetic fluxes (which constituent and process each
// flux index stands for) and the one-time conversion of the per-day kinetic
// coefficients of the control file into per-second values.
#pragma once

namespace zv {

struct Model;

// Factor from a rate per day to a rate per second: the double nearest
// 1/86400. Rates are multiplied by it, never divided by 86400, so that every
// converted value is x * PER_DAY_TO_PER_SECOND to the last bit.
inline constexpr double PER_DAY_TO_PER_SECOND = 1.0 / 86400.0;

// KFLUX_NAME(j), j = 1 .. NKFLUX: the label of flux j, blank-padded to 45
// characters. Runs on every start, fresh or continued.
void kinetic_flux_names(Model& m);

// When CONSTITUENTS_ON, multiplies the per-day coefficients of the kinetic
// records (R136 to R169, R155) by PER_DAY_TO_PER_SECOND, and SOD (R171) of
// each waterbody's segments, boundary segments included, by the
// waterbody's factor CR169_5 and then by PER_DAY_TO_PER_SECOND. Does
// nothing when constituents are off. The coefficients come from the control
// file on every run, so a continued run converts exactly once as well.
void per_second_rates(Model& m);

}  // namespace zv
