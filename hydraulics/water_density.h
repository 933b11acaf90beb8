// Equation of state of the water: density from temperature, dissolved solids
// or salinity, and suspended solids.
#pragma once

namespace zv {

// Which optional terms enter the density. In the model the first two come
// from the waterbody's water-type word (FRESH_WATER, SALT_WATER of the
// current waterbody), the third is the run-wide SS_IN_DENSITY switch. The two
// water-type terms are independent: a waterbody that is neither fresh nor
// salt gets neither.
struct DensityTerms {
    bool fresh_water = false;       // dissolved-solids term
    bool salt_water = false;        // salinity terms
    bool suspended_solids = false;  // suspended-solids term
};

// Density of water in kg/m^3.
//   t               temperature, deg C
//   tds_or_salinity concentration of constituent 1: dissolved solids (g/m^3)
//                   in fresh water, salinity in salt water
//   ss              suspended-solids concentration, g/m^3
// Nothing is clamped or checked; the callers floor cell concentrations at
// zero (a negative salinity would make the S^1.5 term undefined).
// The terms are evaluated in one fixed order, so a given set of arguments
// always gives the same bits.
double water_density(double t, double tds_or_salinity, double ss, const DensityTerms& terms);

}  // namespace zv
