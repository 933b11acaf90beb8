// Dissolved oxygen, inorganic carbon and the kinetic fluxes in running
// decks, stepped in this process (quality_decks.h):
//   - a deoxygenated one-layer basin reaerates towards saturation step by
//     step as (sat - DO) KL / H, which is the exponential of the e-folding
//     time H / KL within the stepping error;
//   - the sediment oxygen demand draws the oxygen of the cells over the bed
//     down at SOD x temperature multiplier / H, and nowhere else;
//   - pH and the carbonate species of the running model are the carbonate
//     service's values for the cell's carbon, alkalinity and temperature,
//     and the carbon of the basin changes by the carbon dioxide exchange;
//   - the accumulated fluxes are the time integral of rate x volume, the
//     flux output does not change the run, and fluxes 1 and 2 are left out
//     of it with a warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "balance_decks.h"
#include "kinetics/carbonate.h"
#include "kinetics/oxygen.h"
#include "quality_decks.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

constexpr double kSecondsPerDay = 86400.0;
// The deck's reaeration is lake equation 6, 0.5 + 0.05 W^2 m/day: in calm
// air 0.5, raised to the lower limit 0.6 m/day; at 10 deg C times 1.024^-10.
const double kReaeration10C = 0.6 * std::pow(1.024, -10.0) / kSecondsPerDay;

View<const double, 2> flux(const Model& m, int f) { return m.con.KFLUX_RATE_SLICE[static_cast<std::size_t>(f - 1)]; }

StillWaterPlan one_layer_basin(double days) {
    StillWaterPlan plan;
    plan.shape.segments = 3;
    plan.shape.layers = 1;
    plan.shape.layer_thickness = 2.0;
    plan.shape.segment_length = 500.0;
    plan.shape.width = 20.0;
    plan.run = {.days = days, .step_max = 300.0, .vector_interval = 10.0};
    return plan;
}

// The oxygen deficit of a one-layer basin closes as the explicit steps of
// d' = -d KL / H; SOD (g/m^2/day) adds its constant draw.
void reaerate(double sod_per_day, double days) {
    TempDir dir;
    StillWaterPlan plan = one_layer_basin(days);
    DeckQuality& q = plan.quality;
    q.on = true;
    const ConstituentIndex x = quality_index(q);
    const double do0 = sod_per_day > 0.0 ? 6.0 : 0.0;
    q.active = {{x.IDX_DO, do0, false, 0.0}};
    // The sediment temperature multiplier is K1 = 0.5 at T1 = 10 deg C.
    q.set("CR170_1", {1}, 10.0);
    q.set("CR170_2", {1}, 30.0);
    q.set("CR170_3", {1}, 0.5);
    q.set("CR170_4", {1}, 0.9);
    for (int i = 1; i <= plan.shape.segments + 2; ++i) q.set("CR171_1", {i}, sod_per_day);
    write_still_water_deck(dir.path(), plan);

    auto m = start_quality_model(dir.path());
    const Grid& g = m->grid;
    const std::int32_t kt = g.KTWB(1);
    const double h = plan.shape.layer_thickness, b = plan.shape.width;
    for (std::int32_t i = g.CUS(1); i <= g.BR_LAST_SEG(1); ++i) {
        ASSERT_EQ(g.BOTTOM_LAYER(i), kt);
        ASSERT_NEAR(g.SURFACE_AREA(i), b * h, 1e-12 * b * h);
    }
    const double sod = 0.5 * sod_per_day / kSecondsPerDay;  // g/m^2/s at 10 deg C
    double oxygen = do0, sat = 0.0, t = 0.0, worst = 0.0;
    int steps = 0;
    while (!m->run.RUN_FINISHED) {
        const PassMeasure p = quality_step(*m, dir.path(), {});
        sat = OXYGEN_SATURATION(10.0, 0.0, m->con.PRESSURE_FACTOR, false);
        oxygen += p.dlt / h * ((sat - oxygen) * kReaeration10C - sod);
        t += p.dlt;
        for (std::int32_t i = g.CUS(1); i <= g.BR_LAST_SEG(1); ++i) {
            ASSERT_EQ(m->heat.T2(kt, i), 10.0);
            worst = std::max(worst, std::abs(m->con.CONC_B(kt, i, x.IDX_DO) - oxygen) / sat);
            ASSERT_NEAR(flux(*m, 66)(kt, i), sod / h, 1e-12 * sod / h + 1e-300);
        }
        ++steps;
    }
    ASSERT_GT(steps, 100);
    EXPECT_LE(worst, 1e-12);
    EXPECT_GT(m->con.PRESSURE_FACTOR, 0.98);
    EXPECT_LT(m->con.PRESSURE_FACTOR, 1.0);
    // The steps against d(t) = d(0) exp(-t / tau) + the steady deficit
    // SOD / KL, tau = H / KL, within the stepping error n (dt / tau)^2 / 2.
    const double tau = h / kReaeration10C;
    const double steady = sod / kReaeration10C;
    const double exact = sat - steady - (sat - steady - do0) * std::exp(-t / tau);
    EXPECT_NEAR(oxygen, exact, 0.5 * steps * std::pow(300.0 / tau, 2) * sat);
    if (sod_per_day == 0.0) {
        // About one e-folding time: the deficit has closed by 1 - 1/e.
        EXPECT_NEAR(t / tau, 1.0, 0.05);
        EXPECT_NEAR((sat - oxygen) / sat, std::exp(-t / tau), 1e-3);
    }
}

TEST(OxygenDecks, DeoxygenatedBasinReaeratesWithTheEfoldingTimeOfTheCoefficient) {
    // tau = 2 m / (0.6 x 1.024^-10 m/day) = 4.225 days.
    reaerate(0.0, 4.25);
}

TEST(OxygenDecks, SedimentOxygenDemandDrawsTheOxygenDownAtItsRate) { reaerate(1.5, 1.0); }

// In a basin of four layers of one width only the bottom cell exposes bed:
// it alone loses SOD x multiplier / H, the cells above nothing.
TEST(OxygenDecks, DemandOfTheBedFallsOnTheBottomCellOnly) {
    TempDir dir;
    StillWaterPlan plan;
    plan.shape.segments = 3;
    plan.shape.layers = 4;
    plan.run = {.days = 0.1, .step_max = 120.0, .vector_interval = 10.0};
    DeckQuality& q = plan.quality;
    q.on = true;
    const ConstituentIndex x = quality_index(q);
    q.active = {{x.IDX_DO, 8.0, false, 0.0}};
    q.set("CR170_1", {1}, 10.0);
    q.set("CR170_2", {1}, 30.0);
    q.set("CR170_3", {1}, 0.5);
    q.set("CR170_4", {1}, 0.9);
    for (int i = 1; i <= plan.shape.segments + 2; ++i) q.set("CR171_1", {i}, 2.0);
    write_still_water_deck(dir.path(), plan);
    auto m = start_quality_model(dir.path());
    const Grid& g = m->grid;
    const std::int32_t kt = g.KTWB(1);
    const double bed = 0.5 * 2.0 / kSecondsPerDay * plan.shape.width * plan.shape.segment_length;  // g/s per column
    int steps = 0;
    while (!m->run.RUN_FINISHED) {
        const PassMeasure p = quality_step(*m, dir.path(), {});
        double gained = 0.0;
        for (std::int32_t i = g.CUS(1); i <= g.BR_LAST_SEG(1); ++i) {
            const std::int32_t kb = g.BOTTOM_LAYER(i);
            ASSERT_GT(kb, kt + 1);
            for (std::int32_t k = kt; k < kb; ++k) ASSERT_EQ(flux(*m, 66)(k, i), 0.0);
            EXPECT_NEAR(flux(*m, 66)(kb, i) * g.CELL_AREA(kb, i) * g.SEG_LENGTH(i), bed, 1e-12 * bed);
            gained += flux(*m, 64)(kt, i) * g.SURFACE_AREA(i) * g.SEG_LENGTH(i) * p.dlt;
        }
        const auto o = static_cast<std::size_t>(x.IDX_DO);
        const double drawn = 3.0 * bed * p.dlt;
        EXPECT_NEAR(p.before[o] - p.after[o], drawn - gained, 1e-10 * drawn);
        ++steps;
    }
    EXPECT_GT(steps, 50);
}

// Carbon and alkalinity in fresh water at 10 deg C: one millimole of carbon
// and one milliequivalent of alkalinity is bicarbonate water, pH near
// (pK1 + pK2) / 2 = (6.464 + 10.489) / 2 = 8.48 (activity corrections of
// 200 g/m3 of dissolved solids move it by a few hundredths).
TEST(CarbonDecks, PhAndSpeciesOfTheRunningModelAreTheServiceValues) {
    TempDir dir;
    StillWaterPlan plan;
    plan.shape.segments = 3;
    plan.shape.layers = 3;
    plan.run = {.days = 0.2, .step_max = 120.0, .vector_interval = 10.0};
    DeckQuality& q = plan.quality;
    q.on = true;
    const ConstituentIndex x = quality_index(q);
    q.active = {{ConstituentIndex::IDX_TDS, 200.0, false, 0.0}, {x.IDX_TIC, 12.0, false, 0.0}, {x.IDX_ALK, 50.0, false, 0.0}};
    for (int d = 20; d <= 23; ++d) q.set("DERIVED_WORD", {d, 1}, word("ON"));
    write_still_water_deck(dir.path(), plan);
    auto m = start_quality_model(dir.path());
    ASSERT_TRUE(m->opt.PH_CARBONATE_ON(1));
    ASSERT_TRUE(m->opt.FRESH_WATER(1));
    const Grid& g = m->grid;
    const std::int32_t kt = g.KTWB(1);
    const double b = plan.shape.width;
    int steps = 0;
    while (!m->run.RUN_FINISHED) {
        // The kinetics see the concentrations, the pH and the carbon
        // dioxide of the start of the step.
        const auto copy = [](const View<double, 2>& v) { return std::vector<double>(v.data(), v.data() + v.size()); };
        const std::vector<double> previous = copy(m->con.PH), tic0 = copy(m->con.TIC), alk0 = copy(m->con.ALK);
        const std::vector<double> co2 = copy(m->con.CO2);
        const PassMeasure p = quality_step(*m, dir.path(), {});
        // The exchange of the step: the carbon dioxide of the last species
        // computation against saturation, at the reaeration of the calm lake.
        double exchange = 0.0;
        for (std::int32_t i = g.CUS(1); i <= g.BR_LAST_SEG(1); ++i) {
            const double co2_sat = 0.286 * std::exp(-0.0314 * m->con.PRESSURE_FACTOR * 10.0);
            const auto at = static_cast<std::size_t>(&m->con.CO2(kt, i) - m->con.CO2.data());
            exchange += (co2_sat - co2[at]) * kReaeration10C * b * 0.923 * g.SEG_LENGTH(i);
        }
        const auto c = static_cast<std::size_t>(x.IDX_TIC);
        EXPECT_NEAR(p.after[c] - p.before[c], exchange * p.dlt, 1e-10 * p.before[c]);
        for (std::int32_t i = g.CUS(1); i <= g.BR_LAST_SEG(1); ++i) {
            for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k) {
                const auto at = static_cast<std::size_t>(&m->con.PH(k, i) - m->con.PH.data());
                const double tic = tic0[at], alk = alk0[at], was = previous[at];
                const CarbonateConstants cc = carbonate_constants(10.0, fresh_water_ionic_strength(200.0));
                const double ph = solve_ph(tic * 8.333333333333333e-05, alk * 2e-05, cc, was).ph;
                ASSERT_NEAR(m->con.PH(k, i), ph, 1e-12) << k << " " << i;
                ASSERT_GT(ph, 8.35);
                ASSERT_LT(ph, 8.55);
                const CarbonateSpecies sp = carbonate_species(tic, std::pow(10.0, -ph), cc);
                ASSERT_NEAR(m->con.HCO3(k, i), sp.hco3, 1e-12 * tic);
                ASSERT_NEAR(m->con.CO2(k, i) + m->con.HCO3(k, i) + m->con.CO3(k, i), tic, 1e-12 * tic);
                ASSERT_GT(m->con.HCO3(k, i), 0.9 * tic);  // bicarbonate water
            }
        }
        ++steps;
    }
    EXPECT_GT(steps, 100);
}

// Sediment decaying and the bed demanding oxygen, kinetics every third
// step; fluxes selected as `fluxes` says, written every `interval` days
// (0: no flux output).
StillWaterPlan flux_basin(const std::vector<int>& fluxes, double interval) {
    StillWaterPlan plan;
    plan.shape.segments = 3;
    plan.shape.layers = 4;
    plan.run = {.days = 0.1, .step_max = 120.0, .vector_interval = 10.0};
    DeckQuality& q = plan.quality;
    q.on = true;
    q.kinetics_interval = 3;
    const ConstituentIndex x = quality_index(q);
    q.active = {{x.IDX_DO, 8.0, false, 0.0}, {x.IDX_PO4, 0.05, false, 0.0}, {x.IDX_NH4, 0.2, false, 0.0}};
    q.set("KINETICS_INTERVAL", {}, 3);
    q.set("SEDIMENT_WORD", {1}, word("ON"));
    q.set("SED_INITIAL", {1}, 2.0);
    q.set("CR169_4", {1}, 0.5);
    q.set("CR170_1", {1}, 10.0);
    q.set("CR170_2", {1}, 30.0);
    q.set("CR170_3", {1}, 0.5);
    q.set("CR170_4", {1}, 0.9);
    for (int i = 1; i <= plan.shape.segments + 2; ++i) q.set("CR171_1", {i}, 2.0);
    for (int f : fluxes) q.set("FLUX_WORD_WB", {f, 1}, word("ON"));
    if (interval > 0.0) {
        q.set("FLUX_WORD", {1}, word("ASCII"));
        q.set("FLUX_DATES", {1, 1}, 1.0);
        q.set("FLUX_FREQ", {1, 1}, interval);
    }
    return plan;
}

// The sums of a selected flux over a span without flux output are the
// integral of rate x cell volume: SOD, constant, by hand; the reaeration
// and the sediment decay, changing, step by step from the rates the model
// wrote.
TEST(FluxDecks, AccumulatedFluxIsTheIntegralOfRateTimesVolume) {
    TempDir dir;
    StillWaterPlan plan = flux_basin({64, 69, 73}, 0.0);
    plan.quality.set("FLUX_WORD", {1}, word("ASCII"));
    plan.quality.set("FLUX_DATES", {1, 1}, 50.0);  // after the end of the run
    write_still_water_deck(dir.path(), plan);
    auto m = start_quality_model(dir.path());
    ASSERT_TRUE(m->opt.FLUX_ACCUMULATION_ON(1));
    const Grid& g = m->grid;
    const std::int32_t kt = g.KTWB(1);
    const std::size_t cells = m->con.KFLUX.size() / NKFLUX;
    std::vector<double> integral64(cells, 0.0), integral69(cells, 0.0);
    double t = 0.0;
    while (!m->run.RUN_FINISHED) {
        const PassMeasure p = quality_step(*m, dir.path(), {});
        t += p.dlt;
        for (std::int32_t i = g.CUS(1); i <= g.BR_LAST_SEG(1); ++i) {
            for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k) {
                const double v = (k == kt ? g.SURFACE_AREA(i) : g.CELL_AREA(k, i)) * g.SEG_LENGTH(i);
                const auto at = static_cast<std::size_t>(&m->con.KFLUX(k, i, 1) - m->con.KFLUX.data());
                integral64[at] += flux(*m, 64)(k, i) * v * p.dlt;
                integral69[at] += flux(*m, 69)(k, i) * v * p.dlt;
            }
        }
    }
    const double bed = 0.5 * 2.0 / kSecondsPerDay * plan.shape.width * plan.shape.segment_length;
    double sod = 0.0, rea = 0.0, sed = 0.0;
    for (std::int32_t i = g.CUS(1); i <= g.BR_LAST_SEG(1); ++i) {
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k) {
            const auto at = static_cast<std::size_t>(&m->con.KFLUX(k, i, 1) - m->con.KFLUX.data());
            sod += m->con.KFLUX(k, i, 73);
            EXPECT_NEAR(m->con.KFLUX(k, i, 64), integral64[at], 1e-12 * std::abs(integral64[at]));
            EXPECT_NEAR(m->con.KFLUX(k, i, 69), integral69[at], 1e-12 * std::abs(integral69[at]));
            rea += integral64[at];
            sed += integral69[at];
        }
    }
    EXPECT_NEAR(sod, 3.0 * bed * t, 1e-12 * 3.0 * bed * t);
    EXPECT_GT(std::abs(rea), 0.0);
    EXPECT_GT(sed, 0.0);
}

// The flux output, written every few steps between kinetics steps, reads
// and clears its sums only: the run ends in the same state, bit for bit,
// as the run without it.
TEST(FluxDecks, FluxOutputLeavesTheRunUnchanged) {
    const auto final_state = [](const StillWaterPlan& plan) {
        TempDir dir;
        write_still_water_deck(dir.path(), plan);
        const auto m = run_in_process(dir);
        std::vector<double> state(m->con.CONC.data(), m->con.CONC.data() + m->con.CONC.size());
        state.insert(state.end(), m->con.SEDIMENT.data(), m->con.SEDIMENT.data() + m->con.SEDIMENT.size());
        state.insert(state.end(), m->con.CONC_SOURCE.data(), m->con.CONC_SOURCE.data() + m->con.CONC_SOURCE.size());
        return state;
    };
    const std::vector<double> with = final_state(flux_basin({66, 69, 73}, 0.003));
    const std::vector<double> without = final_state(flux_basin({}, 0.0));
    ASSERT_EQ(with.size(), without.size());
    EXPECT_EQ(std::memcmp(with.data(), without.data(), with.size() * sizeof(double)), 0);
}

// Fluxes 1 and 2, the settling coefficients of the sorbed phosphate, are
// not selected for the output; a run that asks for them is told so.
TEST(FluxDecks, SettlingCoefficientFluxesAreLeftOutWithAWarning) {
    TempDir dir;
    StillWaterPlan plan = flux_basin({1, 2, 73}, 0.05);
    plan.run.days = 0.02;
    write_still_water_deck(dir.path(), plan);
    std::string console;
    ASSERT_EQ(run_zv(dir, console), 0) << console;
    const std::string warnings = dir.get("zv.wrn");
    for (const char* f : {"1", "2"}) {
        EXPECT_NE(warnings.find(std::string("Kinetic flux ") + f +
                                " of waterbody 1 is a settling coefficient (1/s), not a mass rate: left out of the "
                                "flux output"),
                  std::string::npos)
            << warnings;
    }
    const auto m = start_quality_model(dir.path());
    EXPECT_EQ(m->con.FLUX_SELECTED_COUNT(1), 1);
    EXPECT_EQ(m->con.FLUX_SELECTED(1, 1), 73);
}

}  // namespace
}  // namespace zv::test
