#include "hydraulics/water_density.h"

#include <cmath>

namespace zv {

double water_density(double t, double tds_or_salinity, double ss, const DensityTerms& terms) {
    const double s = tds_or_salinity;

    // Pure water at one atmosphere (UNESCO 1981), without its constant 999,
    // which is added last so that the small terms are summed first.
    double p = ((((6.536332e-09 * t - 1.120083e-06) * t + 0.0001001685) * t - 0.00909529) * t +
                0.06793952) * t + 0.842594;

    if (terms.suspended_solids) p = p + 0.00062 * ss;

    if (terms.fresh_water) p = p + ((4.99e-08 * t - 3.87e-06) * t + 0.0008221) * s;

    if (terms.salt_water) {
        p = p + s * ((((5.3875e-09 * t - 8.2467e-07) * t + 7.6438e-05) * t - 0.0040899) * t + 0.824493);
        p = p + std::pow(s, 1.5) * ((0.00010227 - 1.6546e-06 * t) * t - 0.00572466);
        p = p + 0.00048314 * (s * s);
    }

    return p + 999.0;
}

}  // namespace zv
