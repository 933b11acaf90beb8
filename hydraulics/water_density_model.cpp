/*
 * Picks the density terms for waterbody CUR_WB, which must be set before the call, and leaves the
 * arithmetic to water_density with the arguments unchanged.
 */
#include "hydraulics/water_density_model.h"

#include "driver/state/model.h"
#include "hydraulics/water_density.h"

namespace zv {

double WATER_DENSITY(const Model& m, double t, double tds, double ss) {
    const std::int32_t jw = m.run.CUR_WB;
    DensityTerms terms;
    terms.fresh_water = m.opt.FRESH_WATER(jw);
    terms.salt_water = m.opt.SALT_WATER(jw);
    terms.suspended_solids = m.opt.SS_IN_DENSITY;
    return water_density(t, tds, ss, terms);
}

}  // namespace zv
