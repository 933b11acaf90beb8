// The oxygen, carbon and derived-constituent operations on a small model
// whose cells the tests fill: every oxygen term is booked in its slot and
// summed with its sign, reaeration only at the surface of an uncovered
// segment; the carbon terms likewise; the derived totals of nitrogen and
// phosphorus are the sums of their pools, and the percent saturation is
// 100 at saturation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "driver/state/model.h"
#include "kinetics/carbonate.h"
#include "kinetics/derived_constituents.h"
#include "kinetics/oxygen.h"
#include "kinetics/oxygen_carbon_kinetics.h"
#include "model_fixture.h"

namespace zv::test {
namespace {

// Flux numbers start at 1 and the slice array at 0, so flux 64 is element 63 and f must be at
// least 1. The view refers to the model's own storage: cell_model writes input rates through it
// and the tests read results through it.
View<double, 2> slot(Model& m, int f) { return m.con.KFLUX_RATE_SLICE[static_cast<std::size_t>(f - 1)]; }

// One waterbody and branch, segments 2 and 3 active, surface layer 2,
// bottoms 4 and 3; two algal, two CBOD and one epiphyton group.
std::unique_ptr<Model> cell_model() {
    // Four segments and five layers leave a border of inactive cells around the active ones:
    // segments 1 and 4, layers 1 and 5. The tests look there, at (5, 2) and (2, 1), for stray
    // writes.
    auto m = allocated_model(
        {.NWBODY = 1, .NBRANCH = 1, .NSEGMENT = 4, .NLAYER = 5, .NALGAE = 2, .NEPIPHYTON = 1, .NCBOD = 2, .NDATEMAX = 1});
    Model& s = *m;
    // The tests call the kinetics directly, with no loop over waterbodies and branches around
    // them, so the current waterbody, branch, surface layer and segment range must be set here.
    s.run.CUR_WB = 1;
    s.run.CUR_BR = 1;
    s.run.KT = 2;
    s.run.SEG_UP = 2;
    s.run.SEG_DOWN = 3;
    Grid& g = s.grid;
    g.KTWB(1) = 2;
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = 1;
    g.CUS(1) = 2;
    g.BR_LAST_SEG(1) = 3;
    g.BOTTOM_LAYER(2) = 4;
    g.BOTTOM_LAYER(3) = 3;
    g.BOTTOM_LAYER_MIN(2) = 3;
    g.BOTTOM_LAYER_MIN(3) = 3;
    for (int i = 1; i <= 4; ++i) {
        g.SEG_SURFACE_LAYER(i) = 2;
        // The surface cell's area is its width times its thickness, 20 x 1.5 = 30. The
        // hand-computed surface exchange divides by this 30, so the widths and areas have to
        // change together.
        g.SURFACE_AREA(i) = 30.0;
        g.SURFACE_THICKNESS_OLD(i) = 1.5;
        g.BHRKT1(i) = 30.0;
        g.FACE_WIDTH(2, i) = 20.0;
        for (int k = 1; k <= 5; ++k) g.CELL_WIDTH(k, i) = 20.0;
    }
    for (int k = 1; k <= 5; ++k) g.LAYER_THICKNESS(k, 1) = 1.0 + 0.25 * k;
    // Four blanks and the word fill the eight characters; the text is right-justified.
    s.kin.REAER_TYPE(1) = Text<8>("    LAKE");
    s.kin.REAER_EQUATION(1) = 1;
    s.hyd.WIND_10M.fill(4.0);
    s.con.PRESSURE_FACTOR = 0.99;
    s.opt.EPIPHYTON_ON(1, 1) = true;
    // n counts on through both loops, so v runs from 1.1 in cell (1, 1) to 3.0 in cell (5, 4).
    // Cell (2, 2) is the seventh: v = 1.7, temperature 9.7, oxygen 6.17.
    int n = 0;
    for (int i = 1; i <= 4; ++i) {
        for (int k = 1; k <= 5; ++k) {
            const double v = 1.0 + 0.1 * ++n;  // a distinct value in each cell
            s.heat.T2(k, i) = 8.0 + v;
            s.hyd.T_HEAT(k, i) = 8.0 + v;
            s.con.DO(k, i) = 6.0 + 0.1 * v;
            s.con.TDS(k, i) = 100.0 * v;
            s.con.OXYGEN_PRESENT(k, i) = 1.0;
            // These slots are inputs here: the oxygen and carbon sums read them as rates already
            // booked. The factor f gives each slot its own value, so reading the wrong one changes
            // the sum.
            for (int f : {15, 42, 44, 47, 49, 69, 73}) slot(s, f)(k, i) = 1e-6 * v * f;
            for (int j = 1; j <= 2; ++j) {
                s.con.ALG(k, i, j) = v * j;
                // Growth is set above respiration for both algal groups and for the epiphyton, so
                // their net carbon terms come out negative and their net production positive.
                s.con.ALG_GROWTH(k, i, j) = 2e-5 * j;
                s.con.ALG_RESPIRATION(k, i, j) = 1e-6 * j;
                s.con.CBOD(k, i, j) = 0.5 * v + j;
                s.con.CBOD_DECAY_RATE(k, i, j) = 3e-6 * j;
            }
            s.con.EPIPHYTON(k, i, 1) = 2.0 * v;
            s.con.EPI_GROWTH(k, i, 1) = 1e-5;
            s.con.EPI_RESPIRATION(k, i, 1) = 3e-6;
            s.con.PO4(k, i) = 0.01 * v;
            s.con.NH4(k, i) = 0.02 * v;
            s.con.NO3(k, i) = 0.03 * v;
            s.con.LDOM(k, i) = 0.4 * v;
            s.con.RDOM(k, i) = 0.5 * v;
            s.con.LPOM(k, i) = 0.6 * v;
            s.con.RPOM(k, i) = 0.7 * v;
            s.con.TISS(k, i) = 3.0 * v;
        }
    }
    KineticCoefficients& c = s.kin;
    // The coefficients differ between the two groups, so a mixed-up group index cannot give the
    // right totals.
    for (int j = 1; j <= 2; ++j) {
        c.ALG_O2_GROWTH(j) = 1.4 + 0.1 * j;
        c.ALG_O2_RESP(j) = 1.1 + 0.1 * j;
        c.ALG_C_FRACTION(j) = 0.4 + 0.01 * j;
        c.ALG_N_FRACTION(j) = 0.08 + 0.01 * j;
        c.ALG_P_FRACTION(j) = 0.005 + 0.001 * j;
        c.ALG_CHLA_RATIO(j) = 60.0 + 10.0 * j;
        c.CBOD_O2_RATIO(j) = 1.0 + 0.2 * j;
        c.CBOD_C_RATIO(j) = 0.3 + 0.02 * j;
        c.CBOD_N_RATIO(j) = 0.06 + 0.01 * j;
        c.CBOD_P_RATIO(j) = 0.004 + 0.001 * j;
    }
    c.EPI_O2_GROWTH(1) = 1.6;
    c.EPI_O2_RESP(1) = 1.3;
    c.EPI_C_FRACTION(1) = 0.45;
    c.O2_OM_RATIO(1) = 1.4;
    c.O2_NH4_RATIO(1) = 4.57;
    c.OM_C_FRACTION(1) = 0.45;
    c.OM_N_FRACTION(1) = 0.08;
    c.OM_P_FRACTION(1) = 0.005;
    c.SOD_C_RATIO(1) = 0.375;
    return m;
}

// Each oxygen term of a cell by hand from the inputs above.
TEST(OxygenKinetics, EveryTermInItsSlotAndTheSumWithItsSign) {
    auto m = cell_model();
    Model& s = *m;
    s.heat.ICE_COVER(3) = true;
    // Marker values for the ice-covered segment. They are nonzero so that a coefficient or flux
    // that was cleared can be told from one left alone.
    s.con.REAERATION(3) = 123.0;
    slot(s, 64)(2, 3) = 7.0;
    DO_KINETICS(s);
    // The segment index is shared run state; the call leaves it one past SEG_DOWN, 3 + 1 = 4.
    EXPECT_EQ(s.run.I, 4);
    const KineticCoefficients& c = s.kin;
    // Pairs of layer and segment: the five active cells, layers 2 to 4 of segment 2 and 2 to 3 of
    // segment 3.
    const int cells[][2] = {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}};
    for (auto [k, i] : cells) {
        Constituents& q = s.con;
        double f55 = 0.0, f57 = 0.0, f63 = 0.0;
        for (int j = 1; j <= 2; ++j) {
            f55 += q.ALG_GROWTH(k, i, j) * q.ALG(k, i, j) * c.ALG_O2_GROWTH(j);
            f57 += q.ALG_RESPIRATION(k, i, j) * q.ALG(k, i, j) * c.ALG_O2_RESP(j);
            f63 += c.CBOD_O2_RATIO(j) * q.CBOD_DECAY_RATE(k, i, j) * q.CBOD(k, i, j);
        }
        const double f56 = 1e-5 * q.EPIPHYTON(k, i, 1) * 1.6, f58 = 3e-6 * q.EPIPHYTON(k, i, 1) * 1.3;
        const double f59 = 1.4 * (slot(s, 47)(k, i) + slot(s, 49)(k, i));
        const double f60 = 1.4 * (slot(s, 42)(k, i) + slot(s, 44)(k, i));
        const double f62 = 4.57 * slot(s, 15)(k, i), f65 = 1.4 * slot(s, 69)(k, i), f66 = slot(s, 73)(k, i);
        // One tolerance for all the terms, scaled by the algal and CBOD terms: in cell (2, 2) they
        // add up to about 3.1e-4, which allows an error of about 3e-16.
        const double tol = 1e-12 * (f55 + f57 + f63);
        EXPECT_NEAR(slot(s, 55)(k, i), f55, tol);
        EXPECT_NEAR(slot(s, 56)(k, i), f56, tol);
        EXPECT_NEAR(slot(s, 57)(k, i), f57, tol);
        EXPECT_NEAR(slot(s, 58)(k, i), f58, tol);
        EXPECT_NEAR(slot(s, 63)(k, i), f63, tol);
        // Slot 61 holds the whole organic decay, CBOD included, although CBOD also has slot 63.
        // The sum below therefore subtracts f63 once, inside the bracket.
        EXPECT_NEAR(slot(s, 61)(k, i), f59 + f60 + f63, tol);
        EXPECT_NEAR(slot(s, 62)(k, i), f62, tol);
        EXPECT_NEAR(slot(s, 65)(k, i), f65, tol);
        EXPECT_NEAR(slot(s, 66)(k, i), f66, tol);
        double sum = f55 + f56 - f57 - f58 - (f59 + f60 + f63) - f62 - f66 - f65;
        if (k == 2 && i == 2) {
            // Lake equation 1 at 4 m/s: 3.456 m/day, at the cell's temperature.
            const double kl = 3.456 * std::pow(1.024, s.heat.T2(2, 2) - 20.0) / 86400.0;
            EXPECT_NEAR(s.con.REAERATION(2), kl, 1e-15);
            const double sat = OXYGEN_SATURATION(s.heat.T2(2, 2), 0.0, 0.99, false);
            // Width over area, 20 / 30, turns the exchange through the surface into a rate per
            // volume. Oxygen of 6.17 is below saturation, so f64 is positive and can scale its own
            // tolerance.
            const double f64 = (sat - q.DO(2, 2)) * kl * 20.0 / 30.0;
            EXPECT_NEAR(slot(s, 64)(2, 2), f64, 1e-12 * f64);
            sum += f64;
        }
        EXPECT_NEAR(q.DO_SS(k, i), sum, 1e-12 * std::abs(sum) + tol) << k << " " << i;
    }
    // Under ice: no reaeration, the coefficient and the flux as they were.
    EXPECT_EQ(s.con.REAERATION(3), 123.0);
    EXPECT_EQ(slot(s, 64)(2, 3), 7.0);
    // Outside the cells of the branch nothing is written but the cleared
    // slots.
    EXPECT_EQ(s.con.DO_SS(5, 2), 0.0);
    EXPECT_EQ(s.con.DO_SS(2, 1), 0.0);
    EXPECT_EQ(slot(s, 61)(5, 2), 0.0);
}

// An epiphyton group that does not grow in the waterbody books nothing.
TEST(OxygenKinetics, EpiphytonOfAnotherWaterbodyBooksNothing) {
    auto m = cell_model();
    // Only the switch changes: biomass and rates stay nonzero, 3.6 of epiphyton in cell (3, 2), so
    // the zeros below come from the switch.
    m->opt.EPIPHYTON_ON(1, 1) = false;
    DO_KINETICS(*m);
    TIC_KINETICS(*m);
    EXPECT_EQ(slot(*m, 56)(3, 2), 0.0);
    EXPECT_EQ(slot(*m, 58)(3, 2), 0.0);
    EXPECT_EQ(slot(*m, 68)(3, 2), 0.0);
}

TEST(CarbonKinetics, SourcesByHandAndTheSurfaceExchange) {
    auto m = cell_model();
    Model& s = *m;
    s.heat.ICE_COVER(3) = true;
    // Just below saturation, 0.286 exp(-0.0314 x 0.99 x 9.7) = 0.2115, so the surface cell gains
    // carbon.
    s.con.CO2(2, 2) = 0.2;
    // DO_KINETICS has not run in this test. A coefficient left at zero would remove the exchange
    // from the sum, so the carbon operation has to compute its own.
    s.con.REAERATION(2) = 0.0;  // computed first
    TIC_KINETICS(s);
    EXPECT_EQ(s.run.I, 4);
    const int cells[][2] = {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}};
    for (auto [k, i] : cells) {
        Constituents& q = s.con;
        double f67 = 0.0, cbod = 0.0;
        for (int j = 1; j <= 2; ++j) {
            // The signs are the reverse of the oxygen terms: respiration releases carbon and
            // growth takes it up.
            f67 += (q.ALG_RESPIRATION(k, i, j) - q.ALG_GROWTH(k, i, j)) * s.kin.ALG_C_FRACTION(j) * q.ALG(k, i, j);
            cbod += q.CBOD_DECAY_RATE(k, i, j) * q.CBOD(k, i, j) * s.kin.CBOD_C_RATIO(j);
        }
        const double f68 = (3e-6 - 1e-5) * 0.45 * q.EPIPHYTON(k, i, 1);
        const double om = slot(s, 42)(k, i) + slot(s, 44)(k, i) + slot(s, 47)(k, i) + slot(s, 49)(k, i) +
                          slot(s, 69)(k, i);
        // The five organic decay rates share one carbon fraction, 0.45, while the sediment demand
        // in slot 73 has its own ratio, 0.375.
        double sum = 0.375 * slot(s, 73)(k, i) + f67 + f68 + 0.45 * om + cbod;
        EXPECT_NEAR(slot(s, 67)(k, i), f67, 1e-12 * std::abs(f67));
        EXPECT_NEAR(slot(s, 68)(k, i), f68, 1e-12 * std::abs(f68));
        EXPECT_NEAR(s.kinetics.TIC_CBOD_RELEASE(k, i), cbod, 1e-12 * cbod);
        if (k == 2 && i == 2) {
            const double kl = 3.456 * std::pow(1.024, s.heat.T2(2, 2) - 20.0) / 86400.0;
            EXPECT_NEAR(s.con.REAERATION(2), kl, 1e-15);
            // The saturation takes T_HEAT and the coefficient T2; cell_model gives both fields the
            // same values.
            sum += (0.286 * std::exp(-0.0314 * 0.99 * s.hyd.T_HEAT(2, 2)) - 0.2) * kl * 20.0 * 0.923 / 30.0;
        }
        EXPECT_NEAR(q.TIC_SS(k, i), sum, 1e-12 * std::abs(sum)) << k << " " << i;
    }
    EXPECT_EQ(s.con.REAERATION(3), 0.0);  // under ice: not computed
}

TEST(DerivedConstituents, TotalsAreTheSumsOfTheirPools) {
    auto m = cell_model();
    Model& s = *m;
    // Both fields start from a nonzero value, so the checks outside the active cells can tell a
    // cleared field from an untouched one.
    s.con.CHLA.fill(5.0);
    s.con.TN.fill(5.0);
    DERIVED_CONSTITUENTS(s);
    const Constituents& q = s.con;
    const int cells[][2] = {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}};
    for (auto [k, i] : cells) {
        const double om = q.LDOM(k, i) + q.RDOM(k, i) + q.LPOM(k, i) + q.RPOM(k, i);
        // Nitrate is counted in n, so the Kjeldahl nitrogen below is n less NO3.
        double n = q.NH4(k, i) + q.NO3(k, i) + 0.08 * om, p = q.PO4(k, i) + 0.005 * om, c = 0.45 * om;
        double alg = 0.0, chla = 0.0, cbod = 0.0, net = 0.0;
        for (int j = 1; j <= 2; ++j) {
            n += q.ALG(k, i, j) * s.kin.ALG_N_FRACTION(j) + q.CBOD(k, i, j) * s.kin.CBOD_N_RATIO(j);
            p += q.ALG(k, i, j) * s.kin.ALG_P_FRACTION(j) + q.CBOD(k, i, j) * s.kin.CBOD_P_RATIO(j);
            c += q.ALG(k, i, j) * s.kin.ALG_C_FRACTION(j) + q.CBOD(k, i, j) * s.kin.CBOD_C_RATIO(j);
            alg += q.ALG(k, i, j);
            chla += q.ALG(k, i, j) / s.kin.ALG_CHLA_RATIO(j);
            cbod += q.CBOD(k, i, j);
            net += (q.ALG_GROWTH(k, i, j) - q.ALG_RESPIRATION(k, i, j)) * q.ALG(k, i, j);
        }
        // The production is per unit of surface, so the rate is multiplied by the cell's
        // thickness: 1.5 in the surface layer, 1.75 and 2.0 in layers 3 and 4.
        const double h = k == 2 ? 1.5 : 1.0 + 0.25 * k;
        EXPECT_NEAR(q.TN(k, i), n, 1e-12 * n) << k << " " << i;
        EXPECT_NEAR(q.TKN(k, i), n - q.NO3(k, i), 1e-12 * n);
        EXPECT_NEAR(q.TP(k, i), p, 1e-12 * p);
        EXPECT_NEAR(q.TOC(k, i), c, 1e-12 * c);
        EXPECT_NEAR(q.DON(k, i) + q.PON(k, i), q.TON(k, i), 1e-12 * n);
        EXPECT_NEAR(q.ALG_TOTAL(k, i), alg, 1e-12 * alg);
        EXPECT_NEAR(q.CHLA(k, i), chla, 1e-12 * chla);
        // Only particulate organic matter counts as solids, so the two dissolved pools are taken
        // out of om again.
        EXPECT_NEAR(q.TSS(k, i), alg + q.TISS(k, i) + om - q.LDOM(k, i) - q.RDOM(k, i), 1e-12 * alg);
        // Algae are weighted with the organic matter ratio 1.4, not with their own oxygen ratios,
        // and CBOD is added without a ratio.
        EXPECT_NEAR(q.OXYGEN_DEMAND(k, i), 1.4 * (om + alg) + cbod, 1e-12 * cbod);
        EXPECT_NEAR(q.ALG_PRODUCTION(k, i), net * h * 86400.0, 1e-12 * net * h * 86400.0);
    }
    // Chlorophyll a is cleared outside the active cells, the totals kept.
    EXPECT_EQ(q.CHLA(5, 2), 0.0);
    EXPECT_EQ(q.CHLA(2, 1), 0.0);
    EXPECT_EQ(q.TN(5, 2), 5.0);
    EXPECT_EQ(s.run.CUR_WB, 1);
    // Unlike the two kinetics operations, this one leaves the index on the last active segment,
    // not one past it.
    EXPECT_EQ(s.run.I, 3);
}

// Oxygen at saturation in every cell, each at its own temperature and
// salinity: 100 percent, in fresh and in salt water.
TEST(DerivedConstituents, PercentSaturationIsOneHundredAtSaturation) {
    for (bool salt : {false, true}) {
        auto m = cell_model();
        Model& s = *m;
        s.opt.SALT_WATER(1) = salt;
        for (int i = 1; i <= 4; ++i)
            for (int k = 1; k <= 5; ++k)
                s.con.DO(k, i) = OXYGEN_SATURATION(s.heat.T2(k, i), s.con.TDS(k, i) / 100.0 * 3.0, 0.99, salt);
        // The oxygen above was computed for a salinity of 3 v, 5.1 in cell (2, 2), so TDS must now
        // hold that same number. Doing this before the oxygen loop would scale TDS twice. In the
        // fresh pass TDS stays at 100 v, and 100 percent is reached only if salinity plays no part
        // there.
        if (salt)
            for (int i = 1; i <= 4; ++i)
                for (int k = 1; k <= 5; ++k) s.con.TDS(k, i) = s.con.TDS(k, i) / 100.0 * 3.0;
        DERIVED_CONSTITUENTS(s);
        const int cells[][2] = {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}};
        for (auto [k, i] : cells) EXPECT_NEAR(s.con.DO_PERCENT_SAT(k, i), 100.0, 1e-12) << salt << " " << k << " " << i;
        // The saturation is each cell's own: the surface cell's would differ.
        EXPECT_GT(std::abs(s.con.DO(3, 2) / s.con.DO(2, 2) - 1.0), 1e-3);
    }
}

}  // namespace
}  // namespace zv::test
