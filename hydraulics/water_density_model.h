// The density of the water of the current waterbody: the equation of state
// with the terms that the waterbody's water type and the run's
// suspended-solids switch select.
#pragma once

namespace zv {

struct Model;

// Density in kg/m^3 of water of temperature t (deg C), dissolved solids or
// salinity tds and suspended solids ss, for the waterbody CUR_WB: the
// dissolved-solids term when FRESH_WATER(CUR_WB), the salinity terms when
// SALT_WATER(CUR_WB), the suspended-solids term when SS_IN_DENSITY. The
// arguments are taken as they are (cells pass max(value, 0)).
double WATER_DENSITY(const Model& m, double t, double tds, double ss);

}  // namespace zv
