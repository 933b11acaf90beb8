// The kinetic source rates of the constituents whose kinetics need no other
// constituent: generic constituents (zero- and first-order decay and
// settling), suspended solids (settling), CBOD (first-order decay), and the
// algal groups (growth less respiration, excretion and mortality, and
// settling, from the rate terms of KINETIC_RATE_TERMS). Each operation
// writes its member's slice of CONC_SOURCE for the cells KT .. BOTTOM_LAYER(I)
// of the segments I = SEG_UP .. SEG_DOWN of the current branch and leaves I
// at SEG_DOWN + 1; the kernels work on one column. The nutrients are in
// nutrient_kinetics.h, the organic matter in organic_matter_kinetics.h,
// oxygen and inorganic carbon in oxygen_carbon_kinetics.h.
#pragma once

#include <cstdint>

#include "driver/core/array.h"
#include "kinetics/kinetic_column.h"

namespace zv {

struct Model;

struct GenericDecay {
    double theta = 0.0;       // temperature coefficient; 0: none
    double zero_order = 0.0;  // g/m^3/s
    double first_order = 0.0; // 1/s
    double settling = 0.0;    // m/s
};

// Temperature factor of a generic constituent: theta^(t - 20), 1 when theta
// is 0.
double generic_temperature_factor(double theta, double t);

// Source rates of a generic constituent c in a column at temperatures t:
//   rate(k) = settling(k) - (Z' + D F(t(k)) c(k)),
// settling(k) the settling of settling_rates at the constituent's velocity,
// F the temperature factor. The zero-order loss Z' is Z, but never more
// than what the cell holds over the step beyond its first-order loss:
// Z' = min(Z, max(0, c/dlt - D F c)) for Z > 0 (a production, Z < 0, is
// taken as it is), so that the decay stops at zero and does not drive the
// concentration below it.
void generic_rates(const KineticColumn& col, const View<const double, 1>& c, const View<const double, 1>& t,
                   const GenericDecay& g, double dlt, View<double, 1> rate);

void GENERIC_CONSTITUENT_KINETICS(Model& m, std::int32_t b);
void SUSPENDED_SOLIDS_KINETICS(Model& m, std::int32_t j);
void CBOD_KINETICS(Model& m, std::int32_t g);
// ALG_SS = (growth - respiration - excretion - mortality) ALG + settling.
void ALGAL_KINETICS(Model& m, std::int32_t j);

}  // namespace zv
