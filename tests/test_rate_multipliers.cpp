// Temperature rate multipliers: the fractions each limb takes at its two
// defining temperatures and at points worked out by hand, the shape of the
// limbs between and beyond them, finite values at any temperature and for
// coefficients that leave the curve undefined, and the cells the per-branch
// operation fills.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "driver/state/model.h"
#include "kinetics/rate_multipliers.h"
#include "model_fixture.h"

namespace {

using zv::falling_limb;
using zv::rising_limb;

constexpr double kTight = 1e-14;
constexpr double kHuge = std::numeric_limits<double>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct LimbCase {
    double ta, tb;  // the two temperatures (T1, T2 or T3, T4)
    double ka, kb;  // the fractions at them
};

// Ordinary coefficient sets, including steep, shallow and sub-zero ones.
constexpr LimbCase kLimbs[] = {
    {0.0, 10.0, 0.1, 0.9},  {5.0, 25.0, 0.1, 0.99}, {4.0, 18.0, 0.3, 0.7},
    {-2.0, 4.0, 0.05, 0.5}, {20.0, 20.5, 0.01, 0.98}, {10.0, 35.0, 0.2, 0.98},
};

// ------------------------------------------------------- defining points

TEST(RateMultiplierLimbs, RisingLimbTakesItsFractionsAtT1AndT2) {
    for (const LimbCase& c : kLimbs) {
        SCOPED_TRACE(testing::Message() << c.ta << " " << c.tb << " " << c.ka << " " << c.kb);
        EXPECT_NEAR(rising_limb(c.ta, c.ta, c.tb, c.ka, c.kb), c.ka, kTight);
        EXPECT_NEAR(rising_limb(c.tb, c.ta, c.tb, c.ka, c.kb), c.kb, kTight);
    }
}

TEST(RateMultiplierLimbs, FallingLimbTakesItsFractionsAtT3AndT4) {
    for (const LimbCase& c : kLimbs) {
        // Falling limbs use the same points mirrored: high fraction first.
        const double k3 = 1.0 - c.ka;
        const double k4 = 1.0 - c.kb;
        SCOPED_TRACE(testing::Message() << c.ta << " " << c.tb << " " << k3 << " " << k4);
        EXPECT_NEAR(falling_limb(c.ta, c.ta, c.tb, k3, k4), k3, kTight);
        EXPECT_NEAR(falling_limb(c.tb, c.ta, c.tb, k3, k4), k4, kTight);
    }
}

// The numerators: K1 at T1 and K2 (1 - K1) / (1 - K2) at T2; K4 at T4 and
// K3 (1 - K4) / (1 - K3) at T3.
TEST(RateMultiplierLimbs, NumeratorsAtTheDefiningTemperatures) {
    struct Case {
        double t1, t2, k1, k2, at_t2;
    };
    constexpr Case kCases[] = {
        {0.0, 10.0, 0.1, 0.9, 8.1},   // 0.9 x 0.9 / 0.1
        {5.0, 25.0, 0.1, 0.99, 89.1}, // 0.99 x 0.9 / 0.01
        {4.0, 18.0, 0.3, 0.7, 1.633333333333333},  // 0.7 x 0.7 / 0.3
    };
    for (const Case& c : kCases) {
        EXPECT_NEAR(zv::RISING_RATE_MULTIPLIER(c.t1, c.t1, c.t2, c.k1, c.k2), c.k1, kTight);
        EXPECT_NEAR(zv::RISING_RATE_MULTIPLIER(c.t2, c.t1, c.t2, c.k1, c.k2), c.at_t2, 1e-12);
        // The same curve as a falling limb from (T3, K3) = (t1, 1 - k1) to (T4, K4) = (t2, 1 - k2)
        // has numerator 1 - k2 at T4 and (1 - k1) k2 / k1 at T3.
        const double k3 = 1.0 - c.k1;
        const double k4 = 1.0 - c.k2;
        EXPECT_NEAR(zv::FALLING_RATE_MULTIPLIER(c.t2, c.t1, c.t2, k3, k4), k4, kTight);
        EXPECT_NEAR(zv::FALLING_RATE_MULTIPLIER(c.t1, c.t1, c.t2, k3, k4), k3 * c.k2 / c.k1, 1e-12);
    }
}

// With K1 = 0.1 and K2 = 0.9 over 10 degrees the numerator grows by a factor
// 81 over the span, so by 3 every 2.5 degrees: at T1 + 2.5 it is 0.3 and the
// multiplier 0.3 / 1.2 = 0.25; at the middle 0.9 / 1.8 = 0.5.
TEST(RateMultiplierLimbs, HandValuesInsideTheLimbs) {
    struct Case {
        double t, rise, fall;
    };
    // Rising limb (0, 0.1), (10, 0.9); falling limb (20, 0.9), (30, 0.1).
    // Far from its points a limb is lambda / (lambda + 0.9) with lambda
    // 0.1 times a power of 3.
    const auto far = [](double power_of_3) { return 1.0 - 0.9 / (0.1 * std::pow(3.0, power_of_3) + 0.9); };
    const Case kCases[] = {
        {2.5, 0.25, far(11)}, {5.0, 0.5, far(10)},  {7.5, 0.75, far(9)},
        {22.5, far(9), 0.75}, {25.0, far(10), 0.5}, {27.5, far(11), 0.25},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(rising_limb(c.t, 0.0, 10.0, 0.1, 0.9), c.rise, 1e-13);
        EXPECT_NEAR(falling_limb(c.t, 20.0, 30.0, 0.9, 0.1), c.fall, 1e-13);
    }
}

// ------------------------------------------------------------------ shape

std::vector<double> temperatures(double from, double to, int steps) {
    std::vector<double> t;
    for (int n = 0; n <= steps; ++n) t.push_back(from + (to - from) * n / steps);
    return t;
}

TEST(RateMultiplierLimbs, RisingLimbClimbsAndFallingLimbDescends) {
    for (const LimbCase& c : kLimbs) {
        SCOPED_TRACE(testing::Message() << c.ta << " " << c.tb << " " << c.ka << " " << c.kb);
        // Strictly monotone between the defining temperatures, never the
        // wrong way beyond them, and inside [0, 1] everywhere.
        double rise_before = rising_limb(c.ta, c.ta, c.tb, c.ka, c.kb);
        double fall_before = falling_limb(c.ta, c.ta, c.tb, 1.0 - c.ka, 1.0 - c.kb);
        for (double t : temperatures(c.ta, c.tb, 200)) {
            if (t == c.ta) continue;
            const double rise = rising_limb(t, c.ta, c.tb, c.ka, c.kb);
            const double fall = falling_limb(t, c.ta, c.tb, 1.0 - c.ka, 1.0 - c.kb);
            EXPECT_GT(rise, rise_before) << t;
            EXPECT_LT(fall, fall_before) << t;
            EXPECT_GT(rise, c.ka);
            EXPECT_LE(rise, c.kb + kTight);
            rise_before = rise;
            fall_before = fall;
        }
        rise_before = 0.0;
        fall_before = 1.0;
        for (double t : temperatures(c.ta - 100.0, c.tb + 100.0, 2000)) {
            const double rise = rising_limb(t, c.ta, c.tb, c.ka, c.kb);
            const double fall = falling_limb(t, c.ta, c.tb, 1.0 - c.ka, 1.0 - c.kb);
            EXPECT_GE(rise, rise_before) << t;
            EXPECT_LE(fall, fall_before) << t;
            EXPECT_GE(rise, 0.0);
            EXPECT_LE(rise, 1.0);
            EXPECT_GE(fall, 0.0);
            EXPECT_LE(fall, 1.0);
            rise_before = rise;
            fall_before = fall;
        }
    }
}

TEST(RateMultiplierLimbs, LimbsTendToTheirLimitsFarFromTheirPoints) {
    EXPECT_NEAR(rising_limb(200.0, 0.0, 10.0, 0.1, 0.9), 1.0, kTight);
    EXPECT_NEAR(rising_limb(-200.0, 0.0, 10.0, 0.1, 0.9), 0.0, kTight);
    EXPECT_NEAR(falling_limb(-200.0, 20.0, 30.0, 0.9, 0.1), 1.0, kTight);
    EXPECT_NEAR(falling_limb(250.0, 20.0, 30.0, 0.9, 0.1), 0.0, kTight);
}

struct GroupCase {
    double t1, t2, t3, t4, k1, k2, k3, k4;
};

constexpr GroupCase kGroups[] = {
    {0.0, 10.0, 20.0, 30.0, 0.1, 0.9, 0.9, 0.1},
    {5.0, 25.0, 35.0, 40.0, 0.1, 0.99, 0.99, 0.1},
    {2.0, 12.0, 14.0, 30.0, 0.2, 0.98, 0.95, 0.05},
    {10.0, 11.0, 12.0, 13.0, 0.01, 0.7, 0.8, 0.3},  // narrow, steep limbs
};

// The product of the two limbs rises to one peak between the limbs and
// falls away on both sides.
TEST(RateMultiplierLimbs, ProductOfTheLimbsPeaksBetweenThem) {
    for (const GroupCase& g : kGroups) {
        SCOPED_TRACE(testing::Message() << g.t1 << " " << g.t4);
        const auto product = [&](double t) {
            return rising_limb(t, g.t1, g.t2, g.k1, g.k2) * falling_limb(t, g.t3, g.t4, g.k3, g.k4);
        };
        const std::vector<double> ts = temperatures(g.t1 - 30.0, g.t4 + 30.0, 4000);
        std::size_t peak = 0;
        for (std::size_t n = 1; n < ts.size(); ++n)
            if (product(ts[n]) > product(ts[peak])) peak = n;
        EXPECT_GT(ts[peak], g.t1);
        EXPECT_LT(ts[peak], g.t4);
        EXPECT_GT(product(ts[peak]), product(g.t1));
        EXPECT_GT(product(ts[peak]), product(g.t4));
        for (std::size_t n = 1; n <= peak; ++n) EXPECT_GE(product(ts[n]), product(ts[n - 1])) << ts[n];
        for (std::size_t n = peak + 1; n < ts.size(); ++n)
            EXPECT_LE(product(ts[n]), product(ts[n - 1])) << ts[n];
    }
    // The symmetric case peaks in the middle, 15 deg C, at (81 / 82)^2.
    const double at_peak = rising_limb(15.0, 0.0, 10.0, 0.1, 0.9) * falling_limb(15.0, 20.0, 30.0, 0.9, 0.1);
    EXPECT_NEAR(at_peak, (81.0 / 82.0) * (81.0 / 82.0), kTight);
    EXPECT_GT(at_peak, rising_limb(14.9, 0.0, 10.0, 0.1, 0.9) * falling_limb(14.9, 20.0, 30.0, 0.9, 0.1));
    EXPECT_GT(at_peak, rising_limb(15.1, 0.0, 10.0, 0.1, 0.9) * falling_limb(15.1, 20.0, 30.0, 0.9, 0.1));
}

// ---------------------------------------------------------- finite values

TEST(RateMultiplierLimbs, ExtremeTemperaturesStayFiniteAndAtTheLimits) {
    struct Case {
        double t;
        double rise, fall;  // expected limits
    };
    constexpr Case kCases[] = {
        {1e4, 1.0, 0.0},   {1e6, 1.0, 0.0},   {1e300, 1.0, 0.0},  {kHuge, 1.0, 0.0},
        {kInf, 1.0, 0.0},  {-1e4, 0.0, 1.0},  {-1e6, 0.0, 1.0},   {-1e300, 0.0, 1.0},
        {-kHuge, 0.0, 1.0}, {-kInf, 0.0, 1.0},
    };
    for (const Case& c : kCases) {
        for (const GroupCase& g : kGroups) {
            SCOPED_TRACE(testing::Message() << c.t << " " << g.t1);
            const double rise = rising_limb(c.t, g.t1, g.t2, g.k1, g.k2);
            const double fall = falling_limb(c.t, g.t3, g.t4, g.k3, g.k4);
            ASSERT_TRUE(std::isfinite(rise));
            ASSERT_TRUE(std::isfinite(fall));
            EXPECT_NEAR(rise, c.rise, kTight);
            EXPECT_NEAR(fall, c.fall, kTight);
        }
    }
}

// Coefficients that leave the curve undefined: equal temperatures, equal
// fractions, and fractions of 0, 1 or beyond.
TEST(RateMultiplierLimbs, DegenerateCoefficientsGiveFiniteLimits) {
    struct Case {
        const char* what;
        double t, t1, t2, k1, k2;
        double rise;     // expected rising multiplier
        double tolerance;
        // The falling limb through the mirrored points (t1, 1 - k1), (t2, 1 - k2)
        // gives 1 - rise, except on a step, where it takes its reference
        // fraction, that of t2.
        bool on_step = false;
    };
    constexpr Case kCases[] = {
        // T1 = T2: a step from 0 to 1 at the common temperature, K1 on it.
        {"equal temperatures, below", 9.0, 10.0, 10.0, 0.1, 0.9, 0.0, 0.0},
        {"equal temperatures, at", 10.0, 10.0, 10.0, 0.1, 0.9, 0.1, kTight, true},
        {"equal temperatures, above", 11.0, 10.0, 10.0, 0.1, 0.9, 1.0, 0.0},
        {"equal temperatures, falling fractions, below", 9.0, 10.0, 10.0, 0.9, 0.1, 1.0, 0.0},
        {"equal temperatures, falling fractions, above", 11.0, 10.0, 10.0, 0.9, 0.1, 0.0, 0.0},
        // Equal fractions: flat, even with equal temperatures.
        {"equal fractions", 40.0, 0.0, 10.0, 0.4, 0.4, 0.4, kTight},
        {"equal fractions and temperatures", 3.0, 10.0, 10.0, 0.4, 0.4, 0.4, kTight},
        {"equal fractions, infinite temperature", kInf, 0.0, 10.0, 0.4, 0.4, 0.4, kTight},
        // Fractions at the ends of [0, 1] and beyond: held just inside.
        {"K1 = 0 at T1", 0.0, 0.0, 10.0, 0.0, 0.9, 0.0, 1e-15},
        {"K1 = 0 at T2", 10.0, 0.0, 10.0, 0.0, 0.9, 0.9, 1e-12},
        {"K2 = 1 at T1", 0.0, 0.0, 10.0, 0.1, 1.0, 0.1, 1e-12},
        {"K2 = 1 at T2", 10.0, 0.0, 10.0, 0.1, 1.0, 1.0, 1e-15},
        {"K1 = 0, K2 = 1 at T1", 0.0, 0.0, 10.0, 0.0, 1.0, 0.0, 1e-15},
        {"K1 = 0, K2 = 1 at T2", 10.0, 0.0, 10.0, 0.0, 1.0, 1.0, 1e-15},
        {"K1 = 0, K2 = 1 in the middle", 5.0, 0.0, 10.0, 0.0, 1.0, 0.5, 1e-12},
        {"K1 below 0", 0.0, 0.0, 10.0, -0.2, 0.9, 0.0, 1e-15},
        {"K2 above 1", 10.0, 0.0, 10.0, 0.1, 1.5, 1.0, 1e-15},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const double rise = rising_limb(c.t, c.t1, c.t2, c.k1, c.k2);
        ASSERT_TRUE(std::isfinite(rise));
        EXPECT_NEAR(rise, c.rise, c.tolerance);
        const double fall = falling_limb(c.t, c.t1, c.t2, 1.0 - c.k1, 1.0 - c.k2);
        ASSERT_TRUE(std::isfinite(fall));
        EXPECT_NEAR(fall, c.on_step ? 1.0 - c.k2 : 1.0 - c.rise, c.tolerance);
    }
    // Degenerate coefficients stay finite at every temperature.
    for (double t : {-kInf, -1e300, -5.0, 0.0, 5.0, 10.0, 1e300, kInf}) {
        for (const Case& c : kCases) {
            EXPECT_TRUE(std::isfinite(rising_limb(t, c.t1, c.t2, c.k1, c.k2))) << c.what << " " << t;
            EXPECT_TRUE(std::isfinite(falling_limb(t, c.t1, c.t2, c.k1, c.k2))) << c.what << " " << t;
        }
    }
}

// -------------------------------------------------------- per-branch fill

constexpr double kUnset = -7.0;

class RateMultiplierCells : public testing::Test {
protected:
    void SetUp() override {
        m_ = zv::test::allocated_model(
            {.NWBODY = 2, .NBRANCH = 1, .NSEGMENT = 6, .NLAYER = 5, .NALGAE = 2, .NEPIPHYTON = 1, .NDATEMAX = 1});
        zv::Model& m = *m_;
        zv::KineticCoefficients& c = m.kin;
        // Waterbody 1 is never current: its coefficients would give other values.
        set4(c.NH4_T1, c.NH4_T2, c.NH4_K1, c.NH4_K2, 2, {0.0, 10.0, 0.1, 0.9});
        set4(c.NO3_T1, c.NO3_T2, c.NO3_K1, c.NO3_K2, 2, {10.0, 20.0, 0.1, 0.9});
        set4(c.OM_T1, c.OM_T2, c.OM_K1, c.OM_K2, 2, {0.0, 20.0, 0.1, 0.9});
        set4(c.SED_T1, c.SED_T2, c.SED_K1, c.SED_K2, 2, {-10.0, 0.0, 0.1, 0.9});
        for (auto* a : {&c.NH4_T1, &c.NO3_T1, &c.OM_T1, &c.SED_T1}) (*a)(1) = -50.0;
        for (auto* a : {&c.NH4_K1, &c.NO3_K1, &c.OM_K1, &c.SED_K1}) (*a)(1) = 0.3;
        for (auto* a : {&c.NH4_T2, &c.NO3_T2, &c.OM_T2, &c.SED_T2}) (*a)(1) = 50.0;
        for (auto* a : {&c.NH4_K2, &c.NO3_K2, &c.OM_K2, &c.SED_K2}) (*a)(1) = 0.6;
        // Algal group 1 and the epiphyton group: rising (0, 0.1)-(10, 0.9),
        // falling (20, 0.9)-(30, 0.1); algal group 2 shifted by 10 degrees.
        for (int j = 1; j <= 2; ++j) {
            const double shift = j == 1 ? 0.0 : 10.0;
            set_group(c.ALG_T1, c.ALG_T2, c.ALG_T3, c.ALG_T4, j, shift);
            set_group(c.ALG_K1, c.ALG_K2, c.ALG_K3, c.ALG_K4, j);
        }
        set_group(c.EPI_T1, c.EPI_T2, c.EPI_T3, c.EPI_T4, 1, 0.0);
        set_group(c.EPI_K1, c.EPI_K2, c.EPI_K3, c.EPI_K4, 1);

        m.run.CUR_WB = 2;
        m.run.KT = 2;
        m.run.SEG_UP = 2;
        m.run.SEG_DOWN = 5;
        for (int i = 1; i <= 6; ++i) m.grid.BOTTOM_LAYER(i) = 4;
        m.grid.BOTTOM_LAYER(4) = 1;  // above KT: a dry segment
        m.grid.BOTTOM_LAYER(5) = 3;
        m.heat.T2.fill(-999.0);
        for (int i = 2; i <= 5; ++i) {
            m.heat.T2(2, i) = 0.0;
            m.heat.T2(3, i) = 10.0;
            m.heat.T2(4, i) = 25.0;
        }
        zv::KineticsStorage& s = m.kinetics;
        for (auto* a : {&s.ORGANIC_TMULT, &s.NITRIFICATION_TMULT, &s.DENITRIFICATION_TMULT, &s.SEDIMENT_TMULT})
            a->fill(kUnset);
        for (auto* a : {&s.ALG_TMULT_RISE, &s.ALG_TMULT_FALL, &s.ALG_TMULT, &s.EPI_TMULT_RISE,
                        &s.EPI_TMULT_FALL, &s.EPI_TMULT})
            a->fill(kUnset);
    }

    static void set4(zv::Array<double, 1>& t1, zv::Array<double, 1>& t2, zv::Array<double, 1>& k1,
                     zv::Array<double, 1>& k2, int w, std::array<double, 4> v) {
        t1(w) = v[0];
        t2(w) = v[1];
        k1(w) = v[2];
        k2(w) = v[3];
    }
    static void set_group(zv::Array<double, 1>& t1, zv::Array<double, 1>& t2, zv::Array<double, 1>& t3,
                          zv::Array<double, 1>& t4, int j, double shift) {
        t1(j) = 0.0 + shift;
        t2(j) = 10.0 + shift;
        t3(j) = 20.0 + shift;
        t4(j) = 30.0 + shift;
    }
    static void set_group(zv::Array<double, 1>& k1, zv::Array<double, 1>& k2, zv::Array<double, 1>& k3,
                          zv::Array<double, 1>& k4, int j) {
        k1(j) = 0.1;
        k2(j) = 0.9;
        k3(j) = 0.9;
        k4(j) = 0.1;
    }

    std::unique_ptr<zv::Model> m_;
};

TEST_F(RateMultiplierCells, FillsEveryWetCellOfTheBranchFromItsTemperature) {
    zv::Model& m = *m_;
    zv::KINETIC_TEMPERATURE_MULTIPLIERS(m);
    const zv::KineticsStorage& s = m.kinetics;

    // Hand values at 0, 10 and 25 deg C: each numerator grows by 81 over
    // its limb's span, so every value is a ratio of powers of 3.
    struct Cell {
        int k;
        double nitrification, denitrification, organic, sediment;
        double alg1_rise, alg1_fall, alg2_rise, alg2_fall;
    };
    const Cell kCells[] = {
        {2, 0.1, 1.0 / 730.0, 0.1, 0.9, 0.1, 59049.0 / 59050.0, 1.0 / 730.0, 4782969.0 / 4782970.0},
        {3, 0.9, 0.1, 0.5, 729.0 / 730.0, 0.9, 729.0 / 730.0, 0.1, 59049.0 / 59050.0},
        {4, 6561.0 / 6562.0, 81.0 / 82.0, 27.0 / 28.0, 531441.0 / 531442.0, 6561.0 / 6562.0, 0.5, 81.0 / 82.0,
         81.0 / 82.0},
    };
    for (int i : {2, 3}) {
        for (const Cell& c : kCells) {
            SCOPED_TRACE(testing::Message() << "cell " << c.k << ", " << i);
            EXPECT_NEAR(s.NITRIFICATION_TMULT(c.k, i), c.nitrification, 1e-13);
            EXPECT_NEAR(s.DENITRIFICATION_TMULT(c.k, i), c.denitrification, 1e-13);
            EXPECT_NEAR(s.ORGANIC_TMULT(c.k, i), c.organic, 1e-13);
            EXPECT_NEAR(s.SEDIMENT_TMULT(c.k, i), c.sediment, 1e-13);
            EXPECT_NEAR(s.ALG_TMULT_RISE(c.k, i, 1), c.alg1_rise, 1e-13);
            EXPECT_NEAR(s.ALG_TMULT_FALL(c.k, i, 1), c.alg1_fall, 1e-13);
            EXPECT_NEAR(s.ALG_TMULT(c.k, i, 1), c.alg1_rise * c.alg1_fall, 1e-13);
            EXPECT_NEAR(s.ALG_TMULT_RISE(c.k, i, 2), c.alg2_rise, 1e-13);
            EXPECT_NEAR(s.ALG_TMULT_FALL(c.k, i, 2), c.alg2_fall, 1e-13);
            EXPECT_NEAR(s.ALG_TMULT(c.k, i, 2), c.alg2_rise * c.alg2_fall, 1e-13);
            // The epiphyton group has the coefficients of algal group 1.
            EXPECT_NEAR(s.EPI_TMULT_RISE(c.k, i, 1), c.alg1_rise, 1e-13);
            EXPECT_NEAR(s.EPI_TMULT_FALL(c.k, i, 1), c.alg1_fall, 1e-13);
            EXPECT_NEAR(s.EPI_TMULT(c.k, i, 1), c.alg1_rise * c.alg1_fall, 1e-13);
        }
    }
    // Segment 5 ends at layer 3: its layers 2 and 3 are filled, layer 4 is not.
    EXPECT_NEAR(s.NITRIFICATION_TMULT(3, 5), 0.9, 1e-13);
    EXPECT_NEAR(s.ALG_TMULT_RISE(2, 5, 2), 1.0 / 730.0, 1e-13);
    EXPECT_EQ(m.run.I, 6);
}

TEST_F(RateMultiplierCells, LeavesCellsOutsideTheBranchUntouched) {
    zv::Model& m = *m_;
    zv::KINETIC_TEMPERATURE_MULTIPLIERS(m);
    const zv::KineticsStorage& s = m.kinetics;
    struct Cell {
        int k, i;
    };
    const std::vector<Cell> untouched = {
        {1, 2}, {1, 3}, {5, 2}, {5, 3},  // above KT, below the bottom layer
        {1, 4}, {2, 4}, {3, 4}, {4, 4},  // the dry segment
        {4, 5}, {5, 5},                  // below the bottom of segment 5
        {2, 1}, {3, 1}, {2, 6}, {3, 6},  // outside SEG_UP .. SEG_DOWN
    };
    for (const Cell& c : untouched) {
        SCOPED_TRACE(testing::Message() << "cell " << c.k << ", " << c.i);
        for (const auto* a : {&s.ORGANIC_TMULT, &s.NITRIFICATION_TMULT, &s.DENITRIFICATION_TMULT, &s.SEDIMENT_TMULT})
            EXPECT_EQ((*a)(c.k, c.i), kUnset);
        for (int j = 1; j <= 2; ++j)
            for (const auto* a : {&s.ALG_TMULT_RISE, &s.ALG_TMULT_FALL, &s.ALG_TMULT})
                EXPECT_EQ((*a)(c.k, c.i, j), kUnset);
        for (const auto* a : {&s.EPI_TMULT_RISE, &s.EPI_TMULT_FALL, &s.EPI_TMULT}) EXPECT_EQ((*a)(c.k, c.i, 1), kUnset);
    }
}

TEST_F(RateMultiplierCells, EmptySegmentRangeDoesNothing) {
    zv::Model& m = *m_;
    m.run.SEG_UP = 4;
    m.run.SEG_DOWN = 3;
    zv::KINETIC_TEMPERATURE_MULTIPLIERS(m);
    EXPECT_EQ(m.run.I, 4);
    for (int i = 1; i <= 6; ++i)
        for (int k = 1; k <= 5; ++k) {
            EXPECT_EQ(m.kinetics.NITRIFICATION_TMULT(k, i), kUnset);
            EXPECT_EQ(m.kinetics.ALG_TMULT(k, i, 1), kUnset);
            EXPECT_EQ(m.kinetics.EPI_TMULT(k, i, 1), kUnset);
        }
}

TEST(RateMultiplierCellsWithoutGroups, NoAlgaeOrEpiphytonFillsOnlyTheWaterbodyGroups) {
    auto m = zv::test::allocated_model({.NWBODY = 1, .NBRANCH = 1, .NSEGMENT = 3, .NLAYER = 3, .NDATEMAX = 1});
    zv::KineticCoefficients& c = m->kin;
    for (auto* a : {&c.NH4_T1, &c.NO3_T1, &c.OM_T1, &c.SED_T1}) (*a)(1) = 5.0;
    for (auto* a : {&c.NH4_T2, &c.NO3_T2, &c.OM_T2, &c.SED_T2}) (*a)(1) = 25.0;
    for (auto* a : {&c.NH4_K1, &c.NO3_K1, &c.OM_K1, &c.SED_K1}) (*a)(1) = 0.1;
    for (auto* a : {&c.NH4_K2, &c.NO3_K2, &c.OM_K2, &c.SED_K2}) (*a)(1) = 0.99;
    m->run.CUR_WB = 1;
    m->run.KT = 1;
    m->run.SEG_UP = 2;
    m->run.SEG_DOWN = 2;
    m->grid.BOTTOM_LAYER(2) = 2;
    m->heat.T2(1, 2) = 5.0;
    m->heat.T2(2, 2) = 25.0;
    zv::KINETIC_TEMPERATURE_MULTIPLIERS(*m);
    for (const auto* a : {&m->kinetics.ORGANIC_TMULT, &m->kinetics.NITRIFICATION_TMULT,
                          &m->kinetics.DENITRIFICATION_TMULT, &m->kinetics.SEDIMENT_TMULT}) {
        EXPECT_NEAR((*a)(1, 2), 0.1, kTight);
        EXPECT_NEAR((*a)(2, 2), 0.99, kTight);
    }
    EXPECT_EQ(m->run.I, 3);
}

// Limbs that are the same curve share one evaluation per cell; the values
// must be exactly those of each limb evaluated on its own, for curves that
// coincide, curves a hair apart in one coefficient, a rising and
// a falling limb with the same numbers, and more groups than can share.
TEST(RateMultiplierCellsShared, EveryLimbAsIfEvaluatedOnItsOwn) {
    constexpr int kGroups = 20;
    auto m = zv::test::allocated_model({.NWBODY = 1, .NBRANCH = 1, .NSEGMENT = 3, .NLAYER = 8, .NALGAE = kGroups,
                                        .NEPIPHYTON = kGroups, .NDATEMAX = 1});
    zv::KineticCoefficients& c = m->kin;
    const std::array<double, 4> base{5.0, 25.0, 0.1, 0.99};
    const auto set = [](zv::Array<double, 1>& t1, zv::Array<double, 1>& t2, zv::Array<double, 1>& k1,
                        zv::Array<double, 1>& k2, int j, std::array<double, 4> v) {
        t1(j) = v[0];
        t2(j) = v[1];
        k1(j) = v[2];
        k2(j) = v[3];
    };
    set(c.NH4_T1, c.NH4_T2, c.NH4_K1, c.NH4_K2, 1, base);
    set(c.NO3_T1, c.NO3_T2, c.NO3_K1, c.NO3_K2, 1, base);  // the same curve
    set(c.OM_T1, c.OM_T2, c.OM_K1, c.OM_K2, 1, {5.0 + 1e-9, 25.0, 0.1, 0.99});
    set(c.SED_T1, c.SED_T2, c.SED_K1, c.SED_K2, 1, {5.0, 25.0, 0.1, 0.99 + 1e-12});
    for (int j = 1; j <= kGroups; ++j) {
        // Every third group repeats the water's curve, its falling limb the
        // same curve mirrored (which is not the same curve); the others move
        // by a few rounding steps or by whole degrees; the epiphyton share
        // the algae's curves or the water's, except their falling limbs past
        // group 10, which are too many to share.
        std::array<double, 4> rise = base, fall{25.0, 35.0, 0.99, 0.1};
        if (j % 3 == 0) {
            fall = {-15.0, 5.0, 0.99, 0.1};
        } else if (j % 3 == 1) {
            rise[2] = 0.1 + j * 1e-17;
            fall[1] = 35.0 + j;
        } else {
            rise[0] = 5.0 - j;
            fall[0] = 25.0 - 0.5 * j;
        }
        set(c.ALG_T1, c.ALG_T2, c.ALG_K1, c.ALG_K2, j, rise);
        set(c.ALG_T3, c.ALG_T4, c.ALG_K3, c.ALG_K4, j, fall);
        if (j > 10) fall[1] += 0.25;
        set(c.EPI_T1, c.EPI_T2, c.EPI_K1, c.EPI_K2, j, j % 2 == 0 ? base : rise);
        set(c.EPI_T3, c.EPI_T4, c.EPI_K3, c.EPI_K4, j, fall);
    }
    m->run.CUR_WB = 1;
    m->run.KT = 1;
    m->run.SEG_UP = 1;
    m->run.SEG_DOWN = 3;
    for (int i = 1; i <= 3; ++i) {
        m->grid.BOTTOM_LAYER(i) = 8;
        for (int k = 1; k <= 8; ++k) m->heat.T2(k, i) = -4.0 + 5.3 * (k - 1) + 0.77 * i;
    }
    zv::KINETIC_TEMPERATURE_MULTIPLIERS(*m);
    const zv::KineticsStorage& s = m->kinetics;
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 8; ++k) {
            SCOPED_TRACE(testing::Message() << "cell " << k << ", " << i);
            const double t = m->heat.T2(k, i);
            EXPECT_EQ(s.NITRIFICATION_TMULT(k, i), rising_limb(t, 5.0, 25.0, 0.1, 0.99));
            EXPECT_EQ(s.DENITRIFICATION_TMULT(k, i), rising_limb(t, 5.0, 25.0, 0.1, 0.99));
            EXPECT_EQ(s.ORGANIC_TMULT(k, i), rising_limb(t, c.OM_T1(1), 25.0, 0.1, 0.99));
            EXPECT_EQ(s.SEDIMENT_TMULT(k, i), rising_limb(t, 5.0, 25.0, 0.1, c.SED_K2(1)));
            for (int j = 1; j <= kGroups; ++j) {
                const double ar = rising_limb(t, c.ALG_T1(j), c.ALG_T2(j), c.ALG_K1(j), c.ALG_K2(j));
                const double af = falling_limb(t, c.ALG_T3(j), c.ALG_T4(j), c.ALG_K3(j), c.ALG_K4(j));
                EXPECT_EQ(s.ALG_TMULT_RISE(k, i, j), ar) << "algal group " << j;
                EXPECT_EQ(s.ALG_TMULT_FALL(k, i, j), af) << "algal group " << j;
                EXPECT_EQ(s.ALG_TMULT(k, i, j), ar * af) << "algal group " << j;
                const double er = rising_limb(t, c.EPI_T1(j), c.EPI_T2(j), c.EPI_K1(j), c.EPI_K2(j));
                const double ef = falling_limb(t, c.EPI_T3(j), c.EPI_T4(j), c.EPI_K3(j), c.EPI_K4(j));
                EXPECT_EQ(s.EPI_TMULT_RISE(k, i, j), er) << "epiphyton group " << j;
                EXPECT_EQ(s.EPI_TMULT_FALL(k, i, j), ef) << "epiphyton group " << j;
                EXPECT_EQ(s.EPI_TMULT(k, i, j), er * ef) << "epiphyton group " << j;
            }
        }
    // The curves a hair apart are told apart.
    EXPECT_NE(s.ORGANIC_TMULT(3, 2), s.NITRIFICATION_TMULT(3, 2));
    EXPECT_NE(s.SEDIMENT_TMULT(3, 2), s.NITRIFICATION_TMULT(3, 2));
}

}  // namespace
