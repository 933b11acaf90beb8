// The carbonate system against equilibrium worked by hand: textbook
// constants, the half-way point of bicarbonate, water with carbon dioxide
// alone, mass balance of the species and the charge balance at the pH found.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "kinetics/carbonate.h"
#include "model_fixture.h"

namespace {

using zv::CarbonateConstants;

// g/m^3 of carbon and of CaCO3 for 1 mmol/l and 1 meq/l.
constexpr double kTicPerMilliMol = 12.0;
constexpr double kAlkPerMilliEq = 50.0;

// Charge balance written from the species fractions: HCO3- + 2 CO3-- + OH-
// - H+ - alkalinity, all in mol/l, with OH- = Kw / H and H+ = H / g1.
double residual(double ph, double tic, double alk, const CarbonateConstants& c) {
    const double h = std::pow(10.0, -ph);
    const double d = h * h + c.k1 * h + c.k1 * c.k2;
    const double tm = tic / 12000.0;
    const double hco3 = tm * c.k1 * h / d;
    const double co3 = tm * c.k1 * c.k2 / d;
    return hco3 + 2.0 * co3 + c.kw / h - h / c.g1 - alk / 50000.0;
}

// The pH where the balance changes sign, found by bisection.
double root_ph(double tic, double alk, const CarbonateConstants& c) {
    double lo = 0.0, hi = 16.0;  // residual < 0 at lo (acid), > 0 at hi
    for (int n = 0; n < 200; ++n) {
        const double mid = 0.5 * (lo + hi);
        (residual(mid, tic, alk, c) > 0.0 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST(CarbonateConstants, TextbookValuesAt25C) {
    // Dilute fresh water: pK1 6.35, pK2 10.33, pKw 14.00 at 25 deg C.
    const CarbonateConstants c = zv::carbonate_constants(25.0, 0.0);
    EXPECT_NEAR(-std::log10(c.k1), 6.35, 0.02);
    EXPECT_NEAR(-std::log10(c.k2), 10.33, 0.02);
    // The water constant used here sits about 0.05 below the textbook pKw.
    EXPECT_NEAR(-std::log10(c.kw), 14.00, 0.07);
    // Colder water: weaker acids, pK1 6.52 and pK2 10.56 at 5 deg C.
    const CarbonateConstants cold = zv::carbonate_constants(5.0, 0.0);
    EXPECT_NEAR(-std::log10(cold.k1), 6.52, 0.03);
    EXPECT_NEAR(-std::log10(cold.k2), 10.56, 0.03);
    // Salts lower the activities of the ions: the apparent constants grow.
    const CarbonateConstants salty = zv::carbonate_constants(25.0, 0.1);
    EXPECT_GT(salty.k1, c.k1);
    EXPECT_GT(salty.k2, c.k2);
    EXPECT_LT(salty.g1, c.g1);
}

TEST(CarbonateConstants, IonicStrength) {
    EXPECT_DOUBLE_EQ(zv::fresh_water_ionic_strength(200.0), 0.005);
    EXPECT_NEAR(zv::salt_water_ionic_strength(10.0), 0.00147 + 0.19885 + 0.038, 1e-15);
    // A negative ionic strength is taken as 0: no square root of it.
    const CarbonateConstants c = zv::carbonate_constants(20.0, -0.001);
    const CarbonateConstants zero = zv::carbonate_constants(20.0, 0.0);
    EXPECT_EQ(c.k1, zero.k1);
    EXPECT_TRUE(std::isfinite(c.g1));
}

struct PhCase {
    const char* what;
    double t, tic, alk, ionic_strength;
    double ph_low, ph_high;  // where the answer must lie, worked by hand
};

// Hand values: equal carbon and alkalinity is bicarbonate alone, pH
// (pK1 + pK2) / 2 = 8.34 at 25 deg C; carbon dioxide alone at 1e-5 mol/l
// gives H^2 = K1 (1e-5 - H), H = 1.90e-6, pH 5.72; carbonate alone (alkalinity twice the
// carbon) near (pK2 + 14 - log10 of the carbonate, with hydrolysis) 10.7.
// Alkalinity above carbon is a base; no carbon leaves water at pH 7.
constexpr PhCase kPhCases[] = {
    {"bicarbonate_25C", 25.0, kTicPerMilliMol, kAlkPerMilliEq, 0.0, 8.25, 8.40},
    {"bicarbonate_fresh_water", 25.0, 2 * kTicPerMilliMol, 2 * kAlkPerMilliEq, 0.005, 8.2, 8.4},
    {"carbon_dioxide_only", 25.0, 0.12, 0.0, 0.0, 5.68, 5.76},
    {"carbonate", 25.0, kTicPerMilliMol, 2 * kAlkPerMilliEq, 0.0, 10.4, 11.0},
    {"half_bicarbonate", 25.0, 2 * kTicPerMilliMol, kAlkPerMilliEq, 0.0, 6.30, 6.42},
    {"pure_water", 25.0, 0.0, 0.0, 0.0, 6.95, 7.06},
    {"cold_reservoir", 4.0, 3 * kTicPerMilliMol, 2.5 * kAlkPerMilliEq, 0.002, 6.8, 7.4},
    {"strong_base", 20.0, 0.0, 5 * kAlkPerMilliEq, 0.0, 11.75, 11.95},
};

class CarbonatePh : public ::testing::TestWithParam<PhCase> {};

TEST_P(CarbonatePh, FromAColdStart) {
    const PhCase& p = GetParam();
    const CarbonateConstants c = zv::carbonate_constants(p.t, p.ionic_strength);
    const zv::PhSearch s = zv::solve_ph(p.tic / 12000.0, p.alk / 50000.0, c, 0.0);
    EXPECT_GE(s.ph, p.ph_low);
    EXPECT_LE(s.ph, p.ph_high);
    EXPECT_LE(s.evaluations, 36);
    // Within 0.01 above the root: the balance is still positive at the pH
    // found and no longer positive 0.01 lower.
    const double root = root_ph(p.tic, p.alk, c);
    EXPECT_GE(s.ph, root - 1e-9);
    EXPECT_LT(s.ph, root + 0.01 + 1e-9);
    EXPECT_GT(residual(s.ph, p.tic, p.alk, c), 0.0);
    EXPECT_LE(residual(s.ph - 0.01 - 1e-9, p.tic, p.alk, c), 0.0);
}

TEST_P(CarbonatePh, FromThePreviousPh) {
    const PhCase& p = GetParam();
    const CarbonateConstants c = zv::carbonate_constants(p.t, p.ionic_strength);
    const double root = root_ph(p.tic, p.alk, c);
    // Seeds near the root, far above it, and far below it (the pH has risen
    // more than the 2.1 units the scan starts above the old value).
    for (double previous : {root, root + 0.4, root - 0.7, 13.5, 2.0, root - 3.0}) {
        const zv::PhSearch s = zv::solve_ph(p.tic / 12000.0, p.alk / 50000.0, c, previous);
        EXPECT_GE(s.ph, root - 1e-9) << "previous pH " << previous;
        EXPECT_LT(s.ph, root + 0.01 + 1e-9) << "previous pH " << previous;
        EXPECT_LE(s.evaluations, 37);
    }
}

TEST_P(CarbonatePh, SpeciesAddUpToTheCarbon) {
    const PhCase& p = GetParam();
    const CarbonateConstants c = zv::carbonate_constants(p.t, p.ionic_strength);
    const double ph = zv::solve_ph(p.tic / 12000.0, p.alk / 50000.0, c, 0.0).ph;
    const zv::CarbonateSpecies sp = zv::carbonate_species(p.tic, std::pow(10.0, -ph), c);
    if (p.tic == 0.0) {  // no carbon, no species
        EXPECT_EQ(sp.co2 + sp.hco3 + sp.co3, 0.0);
        return;
    }
    EXPECT_NEAR(sp.co2 + sp.hco3 + sp.co3, p.tic, 1e-12 * p.tic);
    EXPECT_GE(sp.co2, 0.0);
    EXPECT_GE(sp.hco3, 0.0);
    EXPECT_GE(sp.co3, 0.0);
    // Carbonate alkalinity of the species, with water's own ions, meets the
    // alkalinity to what 0.01 in pH allows (a few percent at most).
    const double h = std::pow(10.0, -ph);
    const double alk = (sp.hco3 + 2.0 * sp.co3) / 12000.0 + c.kw / h - h / c.g1;
    EXPECT_NEAR(alk * 50000.0, p.alk, 0.05 * p.alk + 0.01);
}

INSTANTIATE_TEST_SUITE_P(Carbonate, CarbonatePh, ::testing::ValuesIn(kPhCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(CarbonatePhSearch, StaysBoundedOutsideTheRange) {
    const CarbonateConstants c = zv::carbonate_constants(20.0, 0.0);
    // An acid whose pH lies below the scan: the scan ends where its steps
    // run out, after no more than 36 evaluations from a cold start.
    const zv::PhSearch acid = zv::solve_ph(0.0, -1.0, c, 0.0);
    EXPECT_LE(acid.evaluations, 36);
    EXPECT_TRUE(std::isfinite(acid.ph));
    const zv::PhSearch nan_seed = zv::solve_ph(1e-3, 1e-3, c, std::nan(""));
    EXPECT_LE(nan_seed.evaluations, 36);
    EXPECT_NEAR(nan_seed.ph, root_ph(12.0, 50.0, c), 0.011);
}

// The scan as it reads: the balance at pow(10, x) at every point, the
// points reached by adding the steps. Returns the pH and the count of
// evaluations; `points` (if given) receives every x evaluated.
zv::PhSearch plain_scan(double tm, double ae, const CarbonateConstants& c, double previous_ph,
                        std::vector<double>* points = nullptr) {
    zv::PhSearch r;
    const auto positive = [&](double x) {
        ++r.evaluations;
        if (points != nullptr) points->push_back(x);
        return zv::charge_balance(std::pow(10.0, x), tm, ae, c) > 0.0;
    };
    double x = -14.0;
    if (previous_ph > 0.0) {
        x = -previous_ph - 2.1;
        if (!positive(x)) x = -14.0;
    }
    for (const double step : {1.0, 0.1, 0.01}) {
        for (int j = 0; j < 12; ++j) {
            x += step;
            if (!positive(x)) break;
        }
        x -= step;
    }
    r.ph = -x;
    return r;
}

// The search may decide the sign of the balance without evaluating
// pow(10, x) where the sign is certain; the pH and the count of evaluations
// must be those of the plain scan, bit for bit, over waters from acid to
// base, cold to warm, fresh to brackish, and from any start.
TEST(CarbonatePhSearch, SameAsThePlainScan) {
    int cases = 0;
    for (const double t : {0.0, 4.0, 12.5, 25.0, 35.0})
        for (const double is : {0.0, 0.005, 0.4}) {
            const CarbonateConstants c = zv::carbonate_constants(t, is);
            for (const double tic : {0.0, 0.12, 3.7, 12.0, 36.0, 120.0, -0.5})
                for (const double alk : {0.0, 5.0, 50.0, 125.0, 260.0, -10.0})
                    for (const double previous : {0.0, 3.0, 5.0, 7.31, 8.1, 9.93, 13.5, 40.0, -1.0, std::nan("")}) {
                        const double tm = tic / 12000.0, ae = alk / 50000.0;
                        const zv::PhSearch want = plain_scan(tm, ae, c, previous);
                        const zv::PhSearch got = zv::solve_ph(tm, ae, c, previous);
                        ASSERT_EQ(got.ph, want.ph) << t << " " << is << " " << tic << " " << alk << " " << previous;
                        ASSERT_EQ(got.evaluations, want.evaluations);
                        ++cases;
                    }
        }
    EXPECT_EQ(cases, 5 * 3 * 7 * 6 * 10);
}

// The hard cases: the alkalinity set so that the balance is 0, to
// round-off, at a point the scan evaluates (every point of a cold and of a
// warm start in turn), and a hair either side of it.
TEST(CarbonatePhSearch, SameAsThePlainScanWithTheRootOnAPoint) {
    const CarbonateConstants c = zv::carbonate_constants(17.0, 0.003);
    const double tm = 24.0 / 12000.0;
    int cases = 0;
    for (const double previous : {0.0, 8.4, 10.2}) {
        std::vector<double> points;
        plain_scan(tm, 50.0 / 50000.0, c, previous, &points);
        plain_scan(tm, 1.0 / 50000.0, c, previous, &points);
        for (const double x : points) {
            // The balance without alkalinity at that point is the alkalinity
            // that puts the root there.
            const double at_root = zv::charge_balance(std::pow(10.0, x), tm, 0.0, c);
            for (const double nudge : {0.0, 1e-15, -1e-15, 1e-11, -1e-11, 1e-9, -1e-9}) {
                const double ae = at_root * (1.0 + nudge);
                const zv::PhSearch want = plain_scan(tm, ae, c, previous);
                const zv::PhSearch got = zv::solve_ph(tm, ae, c, previous);
                ASSERT_EQ(got.ph, want.ph) << previous << " " << x << " " << nudge;
                ASSERT_EQ(got.evaluations, want.evaluations);
                ++cases;
            }
        }
    }
    EXPECT_GT(cases, 200);
}

TEST(CarbonateExchange, SurfaceCarbonDioxideByHand) {
    // 0.286 exp(-0.628) = 0.152626 g/m^3 at saturation; deficit 0.102626;
    // x 1e-5 m/s x 10 m x 0.923 / 100 m^2.
    EXPECT_NEAR(zv::surface_co2_exchange_rate(20.0, 1.0, 0.05, 1e-5, 10.0, 100.0),
                9.472398485567846e-08, 1e-20);
    // The pressure factor scales the temperature in the exponent: saturation rises.
    EXPECT_NEAR(zv::surface_co2_exchange_rate(20.0, 0.9, 0.05, 1e-5, 10.0, 100.0),
                1.0385457090628932e-07, 1e-20);
    EXPECT_LT(zv::surface_co2_exchange_rate(20.0, 1.0, 0.5, 1e-5, 10.0, 100.0), 0.0);
}

// -------------------------------------------------------- the model service

std::unique_ptr<zv::Model> carbon_model() {
    auto m = zv::test::allocated_model({.NWBODY = 1, .NBRANCH = 1, .NSEGMENT = 4, .NLAYER = 5, .NDATEMAX = 1});
    zv::Model& s = *m;
    s.run.CUR_WB = 1;
    s.run.CUR_BR = 1;
    s.run.KT = 2;
    s.run.SEG_UP = 2;
    s.run.SEG_DOWN = 3;
    s.grid.BOTTOM_LAYER(2) = 4;
    s.grid.BOTTOM_LAYER(3) = 3;
    for (int i = 1; i <= 4; ++i) {
        for (int k = 1; k <= 5; ++k) {
            s.heat.T2(k, i) = 25.0;
            s.con.TIC(k, i) = kTicPerMilliMol;
            s.con.ALK(k, i) = kAlkPerMilliEq;
            s.con.TDS(k, i) = 200.0;
        }
    }
    s.con.ALK(4, 2) = 0.5 * kAlkPerMilliEq;
    return m;
}

TEST(CarbonateService, SetsTheCellsOfTheBranch) {
    auto m = carbon_model();
    m->opt.FRESH_WATER(1) = true;
    zv::PH_CARBONATE_SPECIES(*m);
    const CarbonateConstants c = zv::carbonate_constants(25.0, 200.0 * 2.5e-5);
    const int cells[][2] = {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}};
    for (auto [k, i] : cells) {
        const double root = root_ph(m->con.TIC(k, i), m->con.ALK(k, i), c);
        EXPECT_GE(m->con.PH(k, i), root - 1e-9) << k << "," << i;
        EXPECT_LT(m->con.PH(k, i), root + 0.01 + 1e-9) << k << "," << i;
        EXPECT_NEAR(m->con.CO2(k, i) + m->con.HCO3(k, i) + m->con.CO3(k, i), m->con.TIC(k, i), 1e-12);
    }
    EXPECT_LT(m->con.PH(4, 2), m->con.PH(3, 2));  // less alkalinity, more acid
    // Outside the branch's cells nothing is written.
    const int outside[][2] = {{1, 2}, {5, 2}, {4, 3}, {2, 1}, {2, 4}};
    for (auto [k, i] : outside) {
        EXPECT_EQ(m->con.PH(k, i), 0.0) << k << "," << i;
        EXPECT_EQ(m->con.CO2(k, i), 0.0) << k << "," << i;
    }
    EXPECT_DOUBLE_EQ(m->kinetics.IONIC_STRENGTH, 0.005);
}

TEST(CarbonateService, IonicStrengthOfEachWaterType) {
    // Salt water: 0.00147 + 0.019885 S + 0.00038 S^2 of the cell's salinity.
    auto salt = carbon_model();
    salt->opt.SALT_WATER(1) = true;
    salt->con.TDS(3, 3) = 30.0;
    zv::PH_CARBONATE_SPECIES(*salt);
    EXPECT_DOUBLE_EQ(salt->kinetics.IONIC_STRENGTH, zv::salt_water_ionic_strength(30.0));

    // Neither: ionic strength 0 in every cell, whatever an earlier
    // waterbody left behind.
    auto neither = carbon_model();
    neither->kinetics.IONIC_STRENGTH = 0.3;
    zv::PH_CARBONATE_SPECIES(*neither);
    EXPECT_EQ(neither->kinetics.IONIC_STRENGTH, 0.0);
    const CarbonateConstants c = zv::carbonate_constants(25.0, 0.0);
    const double root = root_ph(kTicPerMilliMol, kAlkPerMilliEq, c);
    EXPECT_GE(neither->con.PH(2, 3), root - 1e-9);
    EXPECT_LT(neither->con.PH(2, 3), root + 0.01 + 1e-9);
    const zv::CarbonateSpecies sp = zv::carbonate_species(kTicPerMilliMol, std::pow(10.0, -neither->con.PH(2, 3)), c);
    EXPECT_DOUBLE_EQ(neither->con.HCO3(2, 3), sp.hco3);
}

TEST(CarbonateService, SecondCallStartsFromTheStoredPh) {
    auto m = carbon_model();
    m->opt.FRESH_WATER(1) = true;
    zv::PH_CARBONATE_SPECIES(*m);
    const double first = m->con.PH(2, 2);
    zv::PH_CARBONATE_SPECIES(*m);
    EXPECT_NEAR(m->con.PH(2, 2), first, 0.01 + 1e-9);
    // The water turns basic by more than the scan's 2.1 units: still found.
    m->con.TIC(2, 2) = 0.0;
    m->con.ALK(2, 2) = 5 * kAlkPerMilliEq;
    zv::PH_CARBONATE_SPECIES(*m);
    EXPECT_GT(m->con.PH(2, 2), 11.0);
}

TEST(CarbonateService, SpeciesFromTheExactActivityOfThePhFound) {
    // Over many calls, with water that changes between them, every cell's
    // species are those of 10^-pH for the pH stored, bit for bit (the
    // activities of pH values met before are remembered, never confused).
    auto m = carbon_model();
    m->opt.FRESH_WATER(1) = true;
    const int cells[][2] = {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}};
    for (int round = 0; round < 400; ++round) {
        int n = 0;
        for (auto [k, i] : cells) {
            ++n;
            m->con.TIC(k, i) = kTicPerMilliMol * (0.2 + 0.37 * ((round * 7 + n * 3) % 11));
            m->con.ALK(k, i) = kAlkPerMilliEq * (0.1 + 0.29 * ((round * 5 + n) % 13));
            m->heat.T2(k, i) = 2.0 + 0.61 * ((round + n * 5) % 41);
        }
        zv::PH_CARBONATE_SPECIES(*m);
        for (auto [k, i] : cells) {
            const CarbonateConstants c =
                zv::carbonate_constants(m->heat.T2(k, i), zv::fresh_water_ionic_strength(m->con.TDS(k, i)));
            const zv::CarbonateSpecies sp =
                zv::carbonate_species(m->con.TIC(k, i), std::pow(10.0, -m->con.PH(k, i)), c);
            ASSERT_EQ(m->con.CO2(k, i), sp.co2) << round << " " << k << "," << i;
            ASSERT_EQ(m->con.HCO3(k, i), sp.hco3) << round << " " << k << "," << i;
            ASSERT_EQ(m->con.CO3(k, i), sp.co3) << round << " " << k << "," << i;
        }
    }
}

}  // namespace
