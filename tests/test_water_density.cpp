#include <gtest/gtest.h>

#include "hydraulics/water_density.h"

namespace {

using zv::DensityTerms;
using zv::water_density;

constexpr DensityTerms kNoTerms{};
constexpr DensityTerms kFresh{.fresh_water = true};
constexpr DensityTerms kSalt{.salt_water = true};
constexpr DensityTerms kSolids{.suspended_solids = true};
constexpr DensityTerms kAllTerms{.fresh_water = true, .salt_water = true, .suspended_solids = true};

// Check values of the one-atmosphere equation of state of seawater
// (UNESCO 1981, as tabulated in UNESCO technical paper 44).
struct CheckValue {
    double t;
    double salinity;
    double rho;
};

TEST(WaterDensity, MatchesUnescoCheckValues) {
    const CheckValue table[] = {
        {5.0, 0.0, 999.96675},
        {25.0, 0.0, 997.04796},
        {5.0, 35.0, 1027.67547},
        {25.0, 35.0, 1023.34306},
    };
    for (const CheckValue& c : table) {
        SCOPED_TRACE(testing::Message() << "T = " << c.t << ", S = " << c.salinity);
        EXPECT_NEAR(water_density(c.t, c.salinity, 0.0, kSalt), c.rho, 1e-5);
        if (c.salinity == 0.0) {
            EXPECT_NEAR(water_density(c.t, 0.0, 0.0, kNoTerms), c.rho, 1e-5);
        }
    }
}

TEST(WaterDensity, PureWaterCurve) {
    // At 0 deg C with nothing dissolved only the constant term is left,
    // whichever terms are switched on.
    for (const DensityTerms& terms : {kNoTerms, kFresh, kSalt, kSolids, kAllTerms})
        EXPECT_EQ(water_density(0.0, 0.0, 0.0, terms), 999.0 + 0.842594);

    // Largest near 3.98 deg C, falling on either side.
    double t_max = 0.0;
    double rho_max = 0.0;
    for (int n = 0; n <= 1000; ++n) {
        const double t = 0.01 * n;
        const double rho = water_density(t, 0.0, 0.0, kNoTerms);
        if (rho > rho_max) {
            rho_max = rho;
            t_max = t;
        }
    }
    EXPECT_NEAR(t_max, 3.98, 0.015);
    EXPECT_NEAR(rho_max, 999.975, 5e-4);
    EXPECT_NEAR(water_density(20.0, 0.0, 0.0, kNoTerms), 998.206, 5e-4);
}

TEST(WaterDensity, EachTermAddsOnlyItsOwnContribution) {
    constexpr double t = 20.0;
    constexpr double s = 100.0;
    constexpr double ss = 50.0;
    const double pure = water_density(t, s, ss, kNoTerms);

    // Without optional terms the concentrations do not matter at all.
    EXPECT_EQ(pure, water_density(t, 0.0, 0.0, kNoTerms));

    // Dissolved solids by hand: ((4.99e-8 * 20 - 3.87e-6) * 20 + 8.221e-4) * 100
    //   = (-2.872e-6 * 20 + 8.221e-4) * 100 = 7.6466e-4 * 100 = 0.076466.
    EXPECT_NEAR(water_density(t, s, ss, kFresh) - pure, 0.076466, 1e-10);

    // Suspended solids by hand: 6.2e-4 * 50 = 0.031.
    EXPECT_NEAR(water_density(t, s, ss, kSolids) - pure, 0.031, 1e-10);

    // The fresh-water and salt-water terms are separate: salt water does not
    // take the dissolved-solids term, and all terms together are the sum.
    const double salt_term = water_density(t, s, ss, kSalt) - pure;
    EXPECT_GT(salt_term, 10.0);
    EXPECT_NEAR(water_density(t, s, ss, kAllTerms) - pure, salt_term + 0.076466 + 0.031, 1e-9);
}

}  // namespace
