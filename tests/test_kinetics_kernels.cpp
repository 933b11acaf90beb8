// The kernels of the kinetics on small columns: settling and the bed it
// feeds, the sorbed phosphate and the sediment carried between cells of
// different volumes (what leaves one cell arrives in the next), oxygen
// switches, half-saturation, the light through a column, CBOD and generic
// decay with their temperature factors, algal and epiphyton rates by hand,
// and the rate terms of a branch in the model against hand evaluations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "driver/state/model.h"
#include "driver/step/constituent_pass.h"
#include "kinetics/constituent_kinetics.h"
#include "kinetics/epiphyton.h"
#include "kinetics/kinetic_column.h"
#include "kinetics/kinetic_fluxes.h"
#include "kinetics/rate_terms.h"
#include "kinetics/sediment.h"
#include "model_fixture.h"

namespace zv {
namespace {

constexpr double kDay = 86400.0;
constexpr double kTight = 1e-14;

// A column of its own: layers kt = 2 .. kb, the surface cell of thickness
// surface_h, the others of their thickness, each cell of its width; one
// layer below the bottom of width 0.
struct TestColumn {
    Array<double, 1> width, area, thickness;
    KineticColumn col;

    TestColumn(std::vector<double> widths, std::vector<double> thick, double surface_h, double length = 100.0) {
        const int n = static_cast<int>(widths.size());
        width.allocate(n + 2);
        area.allocate(n + 2);
        thickness.allocate(n + 2);
        for (int j = 0; j < n; ++j) {
            width(j + 2) = widths[static_cast<std::size_t>(j)];
            thickness(j + 2) = thick[static_cast<std::size_t>(j)];
            area(j + 2) = width(j + 2) * thickness(j + 2);
        }
        col.kt = 2;
        col.kb = n + 1;
        col.one_layer = n == 1;
        col.top_width = width(2);
        col.surface_area = width(2) * surface_h;
        col.surface_thickness_old = surface_h;
        col.surface_depth = surface_h;
        col.surface_volume = col.surface_area * length;
        col.length = length;
        col.width = width;
        col.cell_area = area;
        col.thickness = thickness;
    }
    double volume(int k) const { return col.area(k) * col.length; }
    double content(const View<const double, 1>& rate) const {
        double s = 0.0;
        for (int k = col.kt; k <= col.kb; ++k) s += rate(k) * volume(k);
        return s;
    }
};

// A narrowing column of unequal volumes: widths 20, 16, 10, 6, thicknesses
// (surface 1.5) 1, 2, 0.5.
TestColumn narrowing() { return TestColumn({20.0, 16.0, 10.0, 6.0}, {1.0, 1.0, 2.0, 0.5}, 1.5); }

Array<double, 1> column_values(std::vector<double> v) {
    Array<double, 1> a;
    a.allocate(static_cast<int>(v.size()) + 2);
    for (std::size_t j = 0; j < v.size(); ++j) a(static_cast<int>(j) + 2) = v[j];
    return a;
}

// ------------------------------------------------------------------ settling

TEST(ClearSegments, ClearsTheLayersOfTheSegmentsGivenAndNothingElse) {
    // Columns of 6 layers, clearing layers 1 .. nlayer of segments 2 .. 4:
    // with nlayer the column length (one run of memory) and shorter (column
    // by column); an empty range of segments clears nothing.
    struct Case {
        int nlayer, first, last;
    };
    for (const Case c : {Case{6, 2, 4}, Case{4, 2, 4}, Case{6, 3, 2}}) {
        zv::Array<double, 2> a;
        a.allocate(6, 5);
        for (int i = 1; i <= 5; ++i)
            for (int k = 1; k <= 6; ++k) a(k, i) = 10.0 * i + k;
        zv::clear_segments(a, c.first, c.last, c.nlayer);
        for (int i = 1; i <= 5; ++i)
            for (int k = 1; k <= 6; ++k) {
                const bool cleared = i >= c.first && i <= c.last && k <= c.nlayer;
                EXPECT_EQ(a(k, i), cleared ? 0.0 : 10.0 * i + k) << c.nlayer << " " << k << "," << i;
            }
    }
}

TEST(KineticSettling, TheColumnLosesOnlyWhatFallsOnItsBed) {
    TestColumn t = narrowing();
    const Array<double, 1> c = column_values({4.0, 3.0, 2.0, 1.0});
    Array<double, 1> rate;
    rate.allocate(6);
    const double w = 2.0 / kDay;
    settling_rates(t.col, c, w, rate);
    // By hand: the beds exposed are 4, 6, 4 and 6 m wide, L = 100 m.
    const double bed = w * (4.0 * 4.0 + 3.0 * 6.0 + 2.0 * 4.0 + 1.0 * 6.0) * 100.0;
    EXPECT_NEAR(settling_to_bed(t.col, c, w), bed, 1e-15 * bed);
    EXPECT_NEAR(t.content(rate), -bed, 1e-13 * bed);
    // The surface cell loses over its whole width and receives nothing.
    EXPECT_NEAR(rate(2), -w * 4.0 * 20.0 / 30.0, kTight);
    EXPECT_NEAR(rate(4), w * (3.0 - 2.0) / 2.0, kTight);
}

TEST(KineticSettling, AColumnSteppedOverManyStepsKeepsItsMassWithTheSettledMass) {
    TestColumn t = narrowing();
    Array<double, 1> c = column_values({10.0, 10.0, 10.0, 10.0});
    Array<double, 1> rate;
    rate.allocate(6);
    const double w = 5.0 / kDay, dlt = 600.0;
    const auto mass = [&] {
        double s = 0.0;
        for (int k = 2; k <= 5; ++k) s += c(k) * t.volume(k);
        return s;
    };
    const double m0 = mass();
    double settled = 0.0;
    for (int n = 0; n < 500; ++n) {
        settled += settling_to_bed(t.col, c, w) * dlt;
        settling_rates(t.col, c, w, rate);
        for (int k = 2; k <= 5; ++k) c(k) += dlt * rate(k);
    }
    EXPECT_GT(settled, 0.3 * m0);
    EXPECT_NEAR(mass() + settled, m0, 1e-12 * m0);
}

TEST(KineticSettling, AOneLayerColumnLosesAtItsSurfaceRate) {
    TestColumn t({12.0}, {2.0}, 1.2);
    const Array<double, 1> c = column_values({3.0});
    Array<double, 1> rate;
    rate.allocate(3);
    settling_rates(t.col, c, 1e-5, rate);
    EXPECT_NEAR(rate(2), -1e-5 * 3.0 * 12.0 / (12.0 * 1.2), kTight);
}

// Rising algae move up through the column and stay in it; in a one-layer
// column nothing comes from below the bottom.
TEST(KineticSettling, RisingAlgaeStayInTheColumnAndTakeNothingFromBelowTheBottom) {
    TestColumn t = narrowing();
    const Array<double, 1> a = column_values({1.0, 2.0, 3.0, 4.0});
    Array<double, 1> rate;
    rate.allocate(6);
    algal_settling(t.col, a, -1e-5, rate);
    EXPECT_NEAR(t.content(rate), 0.0, 1e-15);
    EXPECT_NEAR(rate(5), -1e-5 / 0.5 * 4.0, kTight);  // the bottom cell only gives
    EXPECT_NEAR(rate(2), 1e-5 * 2.0 * 16.0 * 100.0 / t.col.surface_volume, kTight);

    TestColumn one({12.0}, {2.0}, 1.2);
    Array<double, 1> b = column_values({5.0});
    b(3) = 1e9;  // the layer below the bottom holds anything at all
    Array<double, 1> r1;
    r1.allocate(3);
    algal_settling(one.col, b, -1e-5, r1);
    EXPECT_EQ(r1(2), 0.0);
}

// --------------------------------------------------- sorbed phosphate, sediment

TEST(SorbedPhosphate, PartitionHalvesTheAvailablePhosphateAtKpTissOfOne) {
    // Kp = 0.1 m3/g, 10 g/m3 of solids, no iron: d = 0.1 / 2 = 0.05.
    const PhosphateSorption p = phosphate_sorption(0.1, 10.0, 0.0, 0.0, 10.0 * 1e-5);
    EXPECT_NEAR(p.on_solids, 0.5, kTight);
    EXPECT_EQ(p.on_iron, 0.0);
    EXPECT_NEAR(p.settling, 0.05 * 1e-4, 1e-20);
}

TEST(SorbedPhosphate, WhatLeavesACellArrivesInTheCellBelow) {
    TestColumn t = narrowing();
    const Array<double, 1> f = column_values({2e-6, 3e-6, 1e-6, 4e-6});
    const Array<double, 1> oxic = column_values({1.0, 1.0, 1.0, 1.0});
    Array<double, 1> in, out;
    in.allocate(6);
    out.allocate(6);
    sorbed_phosphate_settling(t.col, f, oxic, in, out);
    EXPECT_EQ(in(2), 0.0);
    EXPECT_NEAR(out(2), 2e-6 * 20.0 / 30.0, 1e-20);
    for (int k = 3; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(out(k), f(k) / t.thickness(k), 1e-20);
        // Mass per unit of the upper cell's phosphate, per second.
        EXPECT_NEAR(in(k) * t.volume(k), out(k - 1) * t.volume(k - 1), 1e-13 * out(k - 1) * t.volume(k - 1));
    }
}

// The sediment pool of a closed column of unequal cells over one step:
// settling between cells moves mass without making any, so the pool gains
// exactly the settled input less the decay.
TEST(SedimentPool, SettledInputIsAccumulationPlusDecay) {
    TestColumn t = narrowing();
    Array<double, 1> pool = column_values({5.0, 4.0, 3.0, 2.0});
    const Array<double, 1> decay = column_values({1e-6, 2e-6, 1e-6, 3e-6});
    Array<double, 1> f51, f70, f71, f72;
    for (auto* a : {&f51, &f70, &f71, &f72}) a->allocate(6);
    SedimentFluxes f{f51, f70, f71, f72};
    const double w = 1.0 / kDay, dlt = 3600.0;
    const auto inputs = [](std::int32_t k) { return SedimentInputs{1e-5 * k, 2e-5, 1e-7 * k}; };
    const auto mass = [&] {
        double s = 0.0;
        for (int k = 2; k <= 5; ++k) s += pool(k) * t.volume(k);
        return s;
    };
    const double m0 = mass();
    const double fout_surface = w * 5.0 * 16.0 / 30.0;
    sediment_column(t.col, w, dlt, inputs, decay, pool, f);

    double net = 0.0, input = 0.0, lost = 0.0;
    for (int k = 2; k <= 5; ++k) {
        net += f72(k) * t.volume(k);
        input += (f51(k) + f70(k) + f71(k)) * t.volume(k);
        lost += decay(k) * t.volume(k);
    }
    EXPECT_NEAR(net, 0.0, 1e-16 * m0);
    EXPECT_NEAR(mass() - m0, dlt * (input - lost), 1e-13 * m0);
    EXPECT_NEAR(f72(2), -fout_surface, kTight);
    EXPECT_NEAR(f72(3) * t.volume(3), fout_surface * t.volume(2) - w * 4.0 * 10.0 / 16.0 * t.volume(3), 1e-15);
    // The bed of each cell: 4, 6, 4 m exposed and the whole bottom.
    EXPECT_NEAR(f70(2), 2e-5 * 4.0 / 30.0, 1e-18);
    EXPECT_NEAR(f71(4), 2e-5 * 4.0 / 20.0, 1e-18);
    EXPECT_NEAR(f71(5), 2e-5 / 0.5, 1e-18);
}

TEST(SedimentPool, APoolThatWouldGoNegativeIsExactlyZero) {
    TestColumn t({10.0}, {1.0}, 1.0);
    Array<double, 1> pool = column_values({1.0});
    const Array<double, 1> decay = column_values({1.0});
    Array<double, 1> f51, f70, f71, f72;
    for (auto* a : {&f51, &f70, &f71, &f72}) a->allocate(3);
    SedimentFluxes f{f51, f70, f71, f72};
    sediment_column(t.col, 1e-5, 60.0, [](std::int32_t) { return SedimentInputs{}; }, decay, pool, f);
    EXPECT_EQ(pool(2), 0.0);
    EXPECT_EQ(f72(2), 0.0);  // one layer: nothing settles out of it
}

// --------------------------------------------------------- rate terms by hand

TEST(RateTerms, OxygenSwitchesAtTheLimitAndAtZero) {
    const OxygenSwitches at = oxygen_switches(0.1, 0.1);
    EXPECT_EQ(at.oxic, 1.0);
    EXPECT_EQ(at.anoxic, 1.0);
    EXPECT_EQ(at.present, 1.0);
    const OxygenSwitches none = oxygen_switches(0.0, 0.1);
    EXPECT_EQ(none.oxic, 0.0);
    EXPECT_EQ(none.anoxic, 1.0);
    EXPECT_EQ(none.present, 0.0);
    EXPECT_EQ(oxygen_switches(1e-10, 0.1).present, 1.0);
    EXPECT_EQ(step_switch(-0.0), 1.0);
}

TEST(RateTerms, HalfSaturationAndLightByHand) {
    EXPECT_EQ(half_saturation(0.003, 0.003), 0.5);
    EXPECT_EQ(half_saturation(0.0, 0.0), 1.0);
    EXPECT_EQ(half_saturation(5.0, 0.0), 1.0);
    // Itop = 1, extinction 1, 1 m: 2.718282 (exp(-1/e) - exp(-1)).
    const CellLight l = cell_light(1.0, 1.0, 1.0, 1.0);
    EXPECT_NEAR(l.factor, 0.8815964431660115, 1e-15);
    EXPECT_NEAR(l.bottom, std::exp(-1.0), kTight);
    // Without extinction the factor is the limit of the formula.
    EXPECT_NEAR(cell_light(0.7, 0.0, 2.0, 2.0).factor, cell_light(0.7, 1e-7, 2.0, 2.0).factor, 1e-6);
    EXPECT_EQ(cell_light(0.0, 0.5, 1.0, 1.0).factor, 0.0);
    EXPECT_EQ(l.exp_bottom, std::exp(-l.bottom));
}

TEST(RateTerms, LightDownAColumnCarriesTheExponentOfEachBottom) {
    // Each cell's top is the bottom of the cell above; carrying exp(-bottom)
    // down gives every cell exactly what it gets evaluated on its own, with
    // and without extinction, and the column of the hand value above.
    const double extinction[] = {0.4, 1.3, 0.0, 2.2, 0.7};
    const double thickness[] = {1.5, 2.0, 2.0, 0.5, 3.0};
    double top = 1.8, exp_top = std::exp(-1.8);
    for (int k = 0; k < 5; ++k) {
        const CellLight alone = cell_light(top, extinction[k], thickness[k], thickness[k]);
        const CellLight carried = cell_light(top, exp_top, extinction[k], thickness[k], thickness[k]);
        EXPECT_EQ(carried.factor, alone.factor) << k;
        EXPECT_EQ(carried.bottom, alone.bottom) << k;
        EXPECT_EQ(carried.exp_bottom, alone.exp_bottom) << k;
        top = carried.bottom;
        exp_top = carried.exp_bottom;
    }
    EXPECT_NEAR(cell_light(1.0, std::exp(-1.0), 1.0, 1.0, 1.0).factor, 0.8815964431660115, 1e-15);
}

TEST(RateTerms, CbodDecayAtTwentyAndTenDegrees) {
    EXPECT_NEAR(cbod_decay_rate(1.0, 0.25, 1.047, 20.0), 0.25, kTight);
    EXPECT_NEAR(cbod_decay_rate(1.0, 0.25, 1.047, 10.0), 0.15793311158271867, 1e-15);  // 0.25 x 1.047^-10
    EXPECT_EQ(cbod_decay_rate(0.0, 0.25, 1.047, 10.0), 0.0);                         // no oxygen
}

TEST(RateTerms, SedimentOxygenDemandOfTheWholeBed) {
    TestColumn t = narrowing();
    const Array<double, 1> one = column_values({1.0, 1.0, 1.0, 1.0});
    Array<double, 1> rate;
    rate.allocate(6);
    sediment_oxygen_demand(t.col, 2e-6, one, rate);
    EXPECT_NEAR(t.content(rate), 2e-6 * 20.0 * 100.0, 1e-18);
    EXPECT_NEAR(rate(5), 6.0 * 2e-6 / 3.0, 1e-20);
}

// One algal group, the rates at 2 /day and multipliers of 1, nothing lost
// but growth: light limitation only (half-saturations 0), nutrient
// limitation only (light factor 1), both, and the supply caps.
struct AlgalCase {
    const char* name;
    double light, p_half, po4, n, alg;
    double growth_per_day;
};

TEST(RateTerms, AlgalGrowthAgainstTheLimitationByHand) {
    const AlgalCase cases[] = {
        {"light only", 0.6, 0.0, 1.0, 1.0, 1.0, 2.0 * 0.6},
        {"phosphorus only", 1.0, 0.003, 0.001, 1.0, 1.0, 2.0 * 0.25},  // 0.001 / 0.004
        {"phosphorus limits", 0.6, 0.003, 0.003, 1.0, 1.0, 2.0 * 0.5},
        {"light limits", 0.3, 0.003, 0.003, 1.0, 1.0, 2.0 * 0.3},
        {"no phosphate", 1.0, 0.0, 0.0, 1.0, 1.0, 0.0},
        {"no algae: the cap is huge", 0.6, 0.0, 1.0, 1.0, 0.0, 2.0 * 0.6},
    };
    AlgalGroup a;
    a.max_growth = 2.0 / kDay;
    a.max_excr = 0.04 / kDay;
    a.p_fraction = 0.005;
    a.n_fraction = 0.08;
    for (const AlgalCase& c : cases) {
        SCOPED_TRACE(c.name);
        a.p_half = c.p_half;
        const AlgalCell x = algal_cell(a, c.light, c.po4, c.n, 0.0, c.po4, c.alg, 1.0, 1.0, 1.0, 1.0, 60.0);
        EXPECT_NEAR(x.growth * kDay, c.growth_per_day, 1e-13);
        EXPECT_NEAR(x.excretion, std::min(x.growth, (1.0 - c.light) * 0.04 / kDay), 1e-20);
    }
    // The cap: 1e-6 g/m3 of phosphate in one minute for 1 g/m3 of algae at
    // 0.005 g P/g: at most 1e-6 / (60 x 0.005) per second, below the
    // 2 /day the light would allow.
    a.p_half = 0.0;
    const AlgalCell capped = algal_cell(a, 1.0, 1e-6, 1.0, 0.0, 1e-6, 1.0, 1.0, 1.0, 1.0, 1.0, 60.0);
    EXPECT_NEAR(capped.growth, 1e-6 / 0.3, 1e-20);
}

// ------------------------------------------------------------- generic decay

TEST(GenericDecay, ZeroOrderStopsAtZeroAndTheTemperatureFactor) {
    TestColumn t({10.0}, {1.0}, 1.0);
    const Array<double, 1> c = column_values({0.5});
    const Array<double, 1> temp = column_values({10.0});
    Array<double, 1> rate;
    rate.allocate(3);
    GenericDecay g;
    g.zero_order = 1.0 / 60.0;  // 1 g/m3 in one step of 60 s
    generic_rates(t.col, c, temp, g, 60.0, rate);
    EXPECT_NEAR(rate(2), -0.5 / 60.0, kTight);  // no more than the cell holds
    g.zero_order = 1e-4;
    generic_rates(t.col, c, temp, g, 60.0, rate);
    EXPECT_EQ(rate(2), -1e-4);
    EXPECT_EQ(generic_temperature_factor(0.0, 10.0), 1.0);
    EXPECT_EQ(generic_temperature_factor(1.0, 10.0), 1.0);
    EXPECT_NEAR(generic_temperature_factor(1.047, 10.0), 0.6317324463308747, 1e-15);
}

// ------------------------------------------------------------------ epiphyton

TEST(Epiphyton, OneStepByHand) {
    EpiphytonGroup e;
    e.max_growth = 1.5 / kDay;
    e.max_resp = 0.05 / kDay;
    e.max_excr = 0.05 / kDay;
    e.max_mort = 0.1 / kDay;
    e.burial = 0.1 / kDay;
    e.area_half = 10.0 / 3.0;
    e.p_fraction = 0.005;
    e.n_fraction = 0.08;
    // 2 g/m3 in a cell 20 m2 in section whose wetted perimeter is
    // 20 - 16 + 2 x 1 = 6 m: 20/3 g/m2, crowding 1 - (20/3) / 10 = 1/3.
    const EpiphytonCell x = epiphyton_cell(e, 0.5, 1.0, 1.0, 1.0, 1.0, 2.0, 20.0, 6.0, 1.0, 1.0, 1.0, 1.0, 1.0, 3600.0);
    EXPECT_NEAR(x.area, 20.0 / 3.0, 1e-13);
    EXPECT_NEAR(x.growth * kDay, 0.25, 1e-13);
    EXPECT_NEAR(x.excretion * kDay, 0.025, 1e-13);
    // 2 + 3600 x 2 x (0.25 - 0.05 - 0.1 - 0.025 - 0.1) / 86400.
    EXPECT_NEAR(x.next, 2.0 - 0.025 * 2.0 * 3600.0 / kDay, 1e-13);
}

TEST(Epiphyton, AnEmptyCellWithoutCrowdingHalfSaturationDoesNotGrow) {
    EXPECT_EQ(epiphyton_crowding(0.0, 0.0), 0.0);
    EXPECT_EQ(epiphyton_crowding(5.0, 0.0), 0.0);
    EXPECT_EQ(epiphyton_crowding(0.0, 2.0), 1.0);
    EpiphytonGroup e;
    e.max_growth = 1.0 / kDay;
    const EpiphytonCell x = epiphyton_cell(e, 1.0, 1.0, 1.0, 1.0, 1.0, 0.0, 20.0, 6.0, 1.0, 1.0, 1.0, 1.0, 1.0, 60.0);
    EXPECT_EQ(x.growth, 0.0);
    EXPECT_EQ(x.next, 0.0);
}

// The loads of the flows: a flow into the branch carries the concentration
// of its source, a flow out the concentration of the cell it leaves.
TEST(ConstituentPass, LoadsCarryTheConcentrationOfTheWaterTheyMove) {
    Array<double, 2> source, cell;
    source.allocate(4, 5);
    cell.allocate(4, 5);
    for (int k = 1; k <= 4; ++k)
        for (int i = 1; i <= 5; ++i) cell(k, i) = 10.0 * k + i;
    Array<double, 1> fraction;
    fraction.allocate(4);
    fraction(2) = 0.25;
    fraction(3) = 0.75;
    inflow_point_load(source, cell, fraction, 2.0, 7.0, 3, 2, 3);
    EXPECT_EQ(source(2, 3), 2.0 * 0.25 * 7.0);
    EXPECT_EQ(source(3, 3), 2.0 * 0.75 * 7.0);
    source.fill(0.0);
    inflow_point_load(source, cell, fraction, -2.0, 7.0, 3, 2, 3);  // leaves at the cell's own
    EXPECT_EQ(source(2, 3), -2.0 * 0.25 * 23.0);
    EXPECT_EQ(source(3, 3), -2.0 * 0.75 * 33.0);

    source.fill(0.0);
    Array<double, 1> flow, face;
    flow.allocate(4);
    face.allocate(4);
    flow(2) = 1.0;
    flow(3) = -2.0;
    flow(4) = 5.0;  // below the bottom of the segment upstream: the face is closed there
    upstream_head_load(source, face, cell, flow, 3, 2, 4, 3);
    EXPECT_EQ(source(2, 3), 1.0 * 22.0);   // from segment 2
    EXPECT_EQ(source(3, 3), -2.0 * 33.0);  // out of segment 3
    EXPECT_EQ(source(4, 3), 0.0);
    EXPECT_EQ(face(2), 22.0);
    source.fill(0.0);
    downstream_head_load(source, face, cell, flow, 3, 2, 3);
    EXPECT_EQ(source(2, 3), -1.0 * 23.0);
    EXPECT_EQ(source(3, 3), 2.0 * 34.0);
}

TEST(ConstituentPass, PressureFactorOfTheElevation) {
    EXPECT_EQ(pressure_factor(0.0), 1.0);
    EXPECT_NEAR(pressure_factor(1000.0), 0.8870373221516448, 1e-15);
}

// ---------------------------------------------------- the branch in the model

// One segment (2) of two cells: the surface cell 1 m (20 m wide), the cell
// below 2 m (16 m wide); light 200 W/m2 with half absorbed at the surface
// and saturation at 100 W/m2 (Itop = 1), extinction 0.5 of the water and
// 0.5 of the algae at 1 g/m3.
class BranchRateTerms : public testing::Test {
protected:
    void SetUp() override {
        m_ = test::allocated_model({.NWBODY = 1, .NBRANCH = 1, .NSEGMENT = 3, .NLAYER = 4, .NALGAE = 1, .NEPIPHYTON = 1, .NDATEMAX = 1});
        Model& m = *m_;
        Grid& g = m.grid;
        test::set_one_kinetic_column(m);
        g.SURFACE_THICKNESS_OLD(2) = 1.0;
        g.LAYER_BOTTOM_DEPTH(2, 2) = 1.0;
        g.SURFACE_VOLUME(2) = 2000.0;
        KineticCoefficients& c = m.kin;
        c.SURFACE_ABSORPTION(1) = 0.5;
        c.EXT_WATER(1) = 0.5;
        c.EXT_ALG(1) = 0.5;
        c.ALG_LIGHT_SAT(1) = 100.0;
        c.ALG_MAX_GROWTH(1) = 2.0 / kDay;
        c.ALG_P_FRACTION(1) = 0.005;
        c.ALG_N_FRACTION(1) = 0.08;
        c.DO_LIMIT = 0.1;
        m.bnd.SRON(1) = 200.0;
        m.heat.SHADE(2) = 1.0;
        for (int k = 2; k <= 3; ++k) {
            m.con.ALG(k, 2, 1) = 1.0;
            m.con.PO4(k, 2) = 1.0;
            m.con.NH4(k, 2) = 1.0;
            m.con.DO(k, 2) = 8.0;
            m.kinetics.ALG_TMULT(k, 2, 1) = 1.0;
            m.kinetics.ALG_TMULT_RISE(k, 2, 1) = 1.0;
            m.kinetics.ALG_TMULT_FALL(k, 2, 1) = 1.0;
        }
    }
    std::unique_ptr<Model> m_;
};

TEST_F(BranchRateTerms, AlgaeGrowAtTheLightOfEachCellByHand) {
    Model& m = *m_;
    KINETIC_RATE_TERMS(m);
    // Surface: 2.718282 (exp(-1/e) - exp(-1)); below, lit by 1/e over 2 m:
    // 2.718282 (exp(-exp(-3)) - exp(-exp(-1))) / 2.
    EXPECT_NEAR(m.con.ALG_LIGHT_LIMIT(2, 2, 1), 0.8815964431660115, 1e-15);
    EXPECT_NEAR(m.con.ALG_LIGHT_LIMIT(3, 2, 1), 0.3523319771265141, 1e-15);
    EXPECT_NEAR(m.con.ALG_GROWTH(2, 2, 1) * kDay, 2.0 * 0.8815964431660115, 1e-13);
    EXPECT_NEAR(m.con.ALG_GROWTH(3, 2, 1) * kDay, 2.0 * 0.3523319771265141, 1e-13);
    EXPECT_EQ(m.run.I, 3);

    // With phosphorus at its half-saturation in the lower cell the surface
    // is limited by phosphorus, the lower cell still by light.
    m.kin.ALG_P_HALF_SAT(1) = 1.0;
    KINETIC_RATE_TERMS(m);
    EXPECT_NEAR(m.con.ALG_GROWTH(2, 2, 1) * kDay, 2.0 * 0.5, 1e-13);
    EXPECT_NEAR(m.con.ALG_GROWTH(3, 2, 1) * kDay, 2.0 * 0.3523319771265141, 1e-13);

    // The source rate of the group: growth x algae, plus settling.
    m.kin.ALG_SETTLING_VELOCITY(1) = 1.0 / kDay;
    KINETIC_RATE_TERMS(m);
    ALGAL_KINETICS(m, 1);
    EXPECT_NEAR(m.con.ALG_SS(2, 2, 1), 1.0 / kDay - 1.0 / kDay * 1.0 * 20.0 / 20.0, 1e-18);
    EXPECT_NEAR(m.con.ALG_SS(3, 2, 1), 2.0 * 0.3523319771265141 / kDay, 1e-18);
}

// Epiphyton group 1 in the same column over one step of an hour: at the
// surface the light factor of Itop = 1 through extinction 1 over 1 m, a
// biomass of 3 g/m3 over a wetted perimeter of 20 - 16 + 2 x 1 = 6 m (10
// g/m2, crowding 1 - 10 / 20 = 0.5), burial over the whole top width.
TEST_F(BranchRateTerms, EpiphytonOverOneStepByHand) {
    Model& m = *m_;
    KineticCoefficients& c = m.kin;
    c.EPI_LIGHT_SAT(1) = 100.0;
    c.EPI_MAX_GROWTH(1) = 1.5 / kDay;
    c.EPI_MAX_RESP(1) = 0.05 / kDay;
    c.EPI_MAX_MORT(1) = 0.1 / kDay;
    c.EPI_BURIAL(1) = 0.1 / kDay;
    c.EPI_AREA_HALF_SAT(1) = 10.0;
    c.EPI_P_FRACTION(1) = 0.005;
    c.EPI_N_FRACTION(1) = 0.08;
    m.run.DLT = 3600.0;
    for (int k = 2; k <= 3; ++k) {
        m.con.EPIPHYTON(k, 2, 1) = 3.0;
        m.con.OXYGEN_PRESENT(k, 2) = 1.0;
        m.kinetics.EPI_TMULT(k, 2, 1) = 1.0;
        m.kinetics.EPI_TMULT_RISE(k, 2, 1) = 1.0;
        m.kinetics.EPI_TMULT_FALL(k, 2, 1) = 1.0;
    }
    EPIPHYTON_KINETICS(m, 1);
    const double light = 0.8815964431660115;
    EXPECT_NEAR(m.con.EPI_LIGHT_LIMIT(2, 2, 1), light, 1e-15);
    EXPECT_NEAR(m.con.EPI_AREA(2, 2, 1), 10.0, 1e-13);
    const double growth = 1.5 * light * 0.5;  // per day
    EXPECT_NEAR(m.con.EPI_GROWTH(2, 2, 1) * kDay, growth, 1e-13);
    const double net = growth - 0.05 - 0.1 - 0.0 - 0.1 * 20.0 / 20.0;
    EXPECT_NEAR(m.con.EPIPHYTON(2, 2, 1), 3.0 + 3600.0 * 3.0 * net / kDay, 1e-13);
    // The bottom cell: 2 m thick, perimeter 16 - 0 + 2 x 2 = 20 m over 32 m2.
    EXPECT_NEAR(m.con.EPI_AREA(3, 2, 1), 3.0 * 32.0 / 20.0, 1e-13);
    EXPECT_EQ(m.run.I, 3);
}

// The selected fluxes of the waterbody as masses: rate x volume x DLT.
TEST_F(BranchRateTerms, SelectedFluxesAccumulateAsMasses) {
    Model& m = *m_;
    m.grid.KTWB(1) = 2;
    m.grid.WB_FIRST_BRANCH(1) = 1;
    m.grid.WB_LAST_BRANCH(1) = 1;
    m.grid.CUS(1) = 2;
    m.grid.BR_LAST_SEG(1) = 2;
    m.grid.CELL_VOLUME(3, 2) = 3200.0;
    m.con.FLUX_SELECTED_COUNT(1) = 1;
    m.con.FLUX_SELECTED(1, 1) = 73;
    m.con.KFLUX_RATE(2, 2, 73) = 1e-6;
    m.con.KFLUX_RATE(3, 2, 73) = 2e-6;
    m.con.KFLUX_RATE(2, 2, 72) = 5.0;  // not selected
    ACCUMULATE_KINETIC_FLUXES(m);
    ACCUMULATE_KINETIC_FLUXES(m);
    EXPECT_NEAR(m.con.KFLUX(2, 2, 73), 2.0 * 1e-6 * 2000.0 * 60.0, 1e-15);
    EXPECT_NEAR(m.con.KFLUX(3, 2, 73), 2.0 * 2e-6 * 3200.0 * 60.0, 1e-15);
    EXPECT_EQ(m.con.KFLUX(2, 2, 72), 0.0);
}

}  // namespace
}  // namespace zv
