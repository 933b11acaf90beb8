// Branch sources and sinks: the placement of inflow points by density and
// by elevation range, the evaporation formulas, precipitation and the
// distributed tributary, worked by hand on small columns; then the stage on
// small models: every source of a branch lands in its cells, the lateral
// inflow of each cell, and the volumes across internal heads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "driver/core/array.h"
#include "driver/state/model.h"
#include "driver/step/sources_and_sinks.h"
#include "driver/step/step_stages.h"
#include "fatal_message.h"
#include "model_fixture.h"

namespace {

using zv::Array;
using zv::TributaryLayers;

constexpr double kUntouched = -7.0;  // layers outside the column keep it

// ---- Placement by density ---------------------------------------------------

// A column of layers 2 (KT) .. 6 (KB) in 7: densities 999.7, 999.8, 999.9,
// 1000.0 and 1000.1 from the surface down; every cell below the surface
// holds 100 m^3, the surface cell `surface_volume`. Layer 1 and layer 7 hold
// kUntouched.
constexpr std::int32_t kNL = 7, kKT = 2, kKB = 6;

struct DensityCase {
    const char* what;
    double inflow_density;
    double volume;          // of the step
    double surface_volume;  // m^3
    double bottom_rho;      // rho(KB)
    std::int32_t top, low;
    double share[kNL + 1];  // layers 1 .. 7 (0 unused)
};

void PrintTo(const DensityCase& c, std::ostream* os) { *os << c.what; }

class TributaryByDensity : public ::testing::TestWithParam<DensityCase> {};

TEST_P(TributaryByDensity, StartLayerWalkAndShares) {
    const DensityCase& c = GetParam();
    Array<double, 1> share, rho, volume;
    share.allocate(kNL);
    rho.allocate(kNL);
    volume.allocate(kNL);
    share.fill(kUntouched);
    const double column[] = {0.0, 0.0, 999.7, 999.8, 999.9, 1000.0, c.bottom_rho, 0.0};
    for (std::int32_t k = 1; k <= kNL; ++k) {
        rho(k) = column[k];
        volume(k) = 100.0;
    }
    volume(kKT) = 1e6;  // the surface cell's volume is surface_volume, not this

    const TributaryLayers l = zv::inflow_shares_by_density(share, c.inflow_density, c.volume, rho, volume,
                                                          c.surface_volume, kKT, kKB);
    EXPECT_EQ(l.top, c.top);
    EXPECT_EQ(l.low, c.low);
    double sum = 0.0;
    for (std::int32_t k = kKT; k <= kKB; ++k) {
        EXPECT_NEAR(share(k), c.share[k], 1e-15) << k;
        if (k < l.top || k > l.low) {
            EXPECT_EQ(share(k), 0.0) << k;
        }
        sum += share(k);
    }
    EXPECT_NEAR(sum, 1.0, 1e-15);
    EXPECT_EQ(share(1), kUntouched);
    EXPECT_EQ(share(kNL), kUntouched);
}

// Half a cell below the surface is 50 m^3; half the surface cell 30 m^3.
const DensityCase kDensityCases[] = {
    {"denser_than_the_whole_column_enters_the_bottom_layer", 1001.0, 10.0, 60.0, 1000.1, 6, 6,
     {0, 0, 0, 0, 0, 0, 1, 0}},
    // rho(KB) is never compared: denser than every layer above it is enough.
    {"denser_than_every_layer_above_the_bottom_one", 1000.05, 10.0, 60.0, 990.0, 6, 6, {0, 0, 0, 0, 0, 0, 1, 0}},
    {"at_the_surface_density_enters_the_surface_layer", 999.7, 10.0, 60.0, 1000.1, 2, 2, {0, 0, 1, 0, 0, 0, 0, 0}},
    {"lighter_than_the_surface_enters_the_surface_layer", 999.0, 10.0, 60.0, 1000.1, 2, 2,
     {0, 0, 1, 0, 0, 0, 0, 0}},
    // 999.85 passes 999.7 and 999.8 and stops at 999.9, which is denser.
    {"between_the_first_layer_at_least_as_dense", 999.85, 10.0, 60.0, 1000.1, 4, 4, {0, 0, 0, 0, 1, 0, 0, 0}},
    {"as_dense_as_a_layer_enters_it", 999.9, 10.0, 60.0, 1000.1, 4, 4, {0, 0, 0, 0, 1, 0, 0, 0}},
    {"exactly_half_the_start_layer_stays_in_it", 999.85, 50.0, 60.0, 1000.1, 4, 4, {0, 0, 0, 0, 1, 0, 0, 0}},
    // 180 m^3 from layer 4: 50 (4), 50 (3), 30 (2, the surface), then the
    // walk turns and resumes below the lowest layer reached: 50 (5) holds the
    // rest, 50 / 180 of it.
    {"up_to_the_surface_then_below", 999.85, 180.0, 60.0, 1000.1, 2, 5,
     {0, 0, 30.0 / 180, 50.0 / 180, 50.0 / 180, 50.0 / 180, 0, 0}},
    // 400 m^3: 50 + 50 + 30 upward, 50 + 50 below; the 170 left past the
    // bottom go into the surface layer, 30 + 170 of 400 there.
    {"the_rest_past_the_bottom_goes_to_the_surface_layer", 999.85, 400.0, 60.0, 1000.1, 2, 6,
     {0, 0, 0.5, 0.125, 0.125, 0.125, 0.125, 0}},
    // From the surface: 30 of 100, then 50 (3), then the rest 20 (4).
    {"from_the_surface_straight_down", 999.0, 100.0, 60.0, 1000.1, 2, 4, {0, 0, 0.3, 0.5, 0.2, 0, 0, 0}},
    {"no_flow_puts_everything_into_the_start_layer", 999.85, 0.0, 60.0, 1000.1, 4, 4, {0, 0, 0, 0, 1, 0, 0, 0}},
    {"a_negative_flow_puts_everything_into_the_start_layer", 999.85, -30.0, 60.0, 1000.1, 4, 4,
     {0, 0, 0, 0, 1, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Sources, TributaryByDensity, ::testing::ValuesIn(kDensityCases),
                         [](const auto& info) { return std::string(info.param.what); });

// ---- Placement by elevation range -------------------------------------------

// Layer tops 12 - k (layer 2 from 10 down to 9, ..., layer 7 from 5 to 4),
// 8 layers; cell areas 10 k, the surface cell 15.
struct RangeCase {
    const char* what;
    bool specify;
    double top_elevation, bottom_elevation;
    std::int32_t kt, kb;
    std::int32_t top, low;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.what; }

class TributaryByRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(TributaryByRange, LayersAndSharesByArea) {
    const RangeCase& c = GetParam();
    constexpr std::int32_t nl = 8;
    Array<double, 1> share, top, area;
    share.allocate(nl);
    top.allocate(nl);
    area.allocate(nl);
    share.fill(kUntouched);
    for (std::int32_t k = 1; k <= nl; ++k) {
        top(k) = 12.0 - k;
        area(k) = 10.0 * k;
    }
    const TributaryLayers l = zv::inflow_shares_by_range(share, top, area, 15.0, c.specify, c.top_elevation,
                                                        c.bottom_elevation, c.kt, c.kb);
    EXPECT_EQ(l.top, c.top);
    EXPECT_EQ(l.low, c.low);
    double total = 0.0;
    for (std::int32_t k = c.top; k <= c.low; ++k) total += k == c.kt ? 15.0 : 10.0 * k;
    for (std::int32_t k = c.kt; k <= c.kb; ++k) {
        const double a = k == c.kt ? 15.0 : 10.0 * k;
        EXPECT_NEAR(share(k), k >= c.top && k <= c.low ? a / total : 0.0, 1e-15) << k;
    }
    for (std::int32_t k = 1; k < c.kt; ++k) EXPECT_EQ(share(k), kUntouched) << k;
    for (std::int32_t k = c.kb + 1; k <= nl; ++k) EXPECT_EQ(share(k), kUntouched) << k;
}

const RangeCase kRangeCases[] = {
    {"no_range_the_whole_column", false, 0.0, 0.0, 2, 7, 2, 7},
    // 8.5 lies in layer 3 (9 .. 8), 6.5 in layer 5 (7 .. 6).
    {"between_two_elevations", true, 8.5, 6.5, 2, 7, 3, 5},
    {"both_elevations_in_one_layer", true, 8.7, 8.2, 2, 7, 3, 3},
    // 10.5 .. 9.5 is layer 2, above the surface layer 3.
    {"above_the_surface_layer_collapses_to_it", true, 10.5, 9.5, 3, 7, 3, 3},
    // 4.5 .. 4.2 is layer 7, below the bottom layer 5 of this column: the
    // water goes into the bottom layer, not into a cell without water.
    {"below_the_bottom_layer_goes_into_it", true, 4.5, 4.2, 2, 5, 5, 5},
    // Elevations beyond the grid: the searches stop at its ends.
    {"below_and_above_the_whole_grid", true, -50.0, 50.0, 2, 7, 7, 7},
};

INSTANTIATE_TEST_SUITE_P(Sources, TributaryByRange, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.what); });

// ---- Evaporation --------------------------------------------------------------

// exp(2.3026 x 7.5 t / (t + 237.3) + 1.52178834) at and above 0, the ice
// form exp(2.3026 x 9.5 t / (t + 265.5) + 1.52178834) below.
TEST(Evaporation, VapourPressureOverWaterAndIce) {
    EXPECT_NEAR(zv::evaporation_vapour_pressure(20.0), 17.534166349744158, 1e-12);
    EXPECT_NEAR(zv::evaporation_vapour_pressure(10.0), 9.20834571941411, 1e-12);
    EXPECT_NEAR(zv::evaporation_vapour_pressure(0.0), 4.580409204061748, 1e-12);  // exp(1.52178834)
    EXPECT_NEAR(zv::evaporation_vapour_pressure(-5.0), 3.009965013174451, 1e-12);
}

// Wind 3 m/s measured at 10 m, brought to 2 m: 3 x 6.502290170873972 /
// ln(3333.33) = 2.4047737.
constexpr double kWind2m = 2.4047737192722503;

TEST(Evaporation, WindFunction) {
    const zv::EvaporationWind built_in{true, 0.0, 0.0, 0.0};
    const zv::EvaporationWind fitted{false, 9.2, 0.46, 2.0};
    // Surface 20 C (es 17.534166), dew point 10 C (ea 9.208346), air 15 C:
    // TVW = 293 / (1 - 0.000497368 es) = 295.577716, TVA = 288 / (1 -
    // 0.000497368 ea) = 289.325092, DTV = 6.252624 (above 0.0084 x 2.40^3),
    // FW = 4.26 x 2.4047737 + 3.59 x 6.252624^0.3333333 = 16.858097.
    EXPECT_NEAR(zv::evaporation_wind_function(20.0, 10.0, 15.0, kWind2m, built_in), 16.858097510219494, 1e-12);
    // Below freezing both pressures take the ice form: ea(-5) = 3.009965,
    // es(4) = 6.098621, DTV = 277.842770 - 271.406312 = 6.436458.
    EXPECT_NEAR(zv::evaporation_wind_function(4.0, -5.0, -2.0, kWind2m, built_in), 16.922289652163617, 1e-12);
    // Calm under warmer air: DTV = -14.67 is raised to 0.0084 x 0^3 = 0.
    EXPECT_EQ(zv::evaporation_wind_function(10.0, 5.0, 25.0, 0.0, built_in), 0.0);
    // 9.2 + 0.46 x 2.4047737^2.
    EXPECT_NEAR(zv::evaporation_wind_function(20.0, 10.0, 15.0, kWind2m, fitted), 11.860150854815146, 1e-12);
}

TEST(Evaporation, VolumeRateNeverNegative) {
    // TM = 15, B = 0.35 + 0.225 + 0.27 = 0.845; (20 - 10) x 0.845 x 16.858098
    // x 50 x 1000 x 4.0816326530612246e-10.
    EXPECT_NEAR(zv::evaporation_volume_rate(20.0, 10.0, 16.858097510219494, 50.0, 1000.0), 0.002907161713497035,
                1e-15);
    // A surface colder than the dew point gains nothing.
    EXPECT_EQ(zv::evaporation_volume_rate(8.0, 10.0, 16.0, 50.0, 1000.0), 0.0);
    EXPECT_EQ(zv::evaporation_volume_rate(10.0, 10.0, 16.0, 50.0, 1000.0), 0.0);
}

// Four segments of one branch, air 15 C, dew point 10 C, wind 3 m/s at
// 10 m, the built-in function: segment 2 open (surface 20 C, 50 m x 1000 m),
// segment 3 under ice, segment 4 colder than the dew point, segment 5 half
// sheltered (wind 1.2023869 at 2 m: FW = 11.735929) and 40 m x 500 m.
TEST(Evaporation, TakesTheWaterFromTheSurfaceCellOfOpenSegments) {
    constexpr std::int32_t nl = 4, ns = 6, kt = 2;
    Array<double, 1> ev, length, shelter;
    Array<bool, 1> ice;
    Array<double, 2> source, t, width;
    for (auto* a : {&ev, &length, &shelter}) a->allocate(ns);
    ice.allocate(ns);
    for (auto* a : {&source, &t, &width}) a->allocate(nl, ns);
    ev.fill(kUntouched);
    source.fill(1.0);
    t.fill(20.0);
    width.fill(50.0);
    length.fill(1000.0);
    shelter.fill(1.0);
    ice(3) = true;
    t(kt, 4) = 8.0;
    shelter(5) = 0.5;
    width(kt, 5) = 40.0;
    length(5) = 500.0;

    zv::evaporation(ev, source, t, width, length, shelter, ice, {15.0, 10.0, 3.0, 10.0}, {true, 0.0, 0.0, 0.0}, kt,
                    2, 5);
    const double want[ns + 1] = {0, kUntouched, 0.002907161713497035, 0.0, 0.0, 0.000809539625918638, kUntouched};
    for (std::int32_t i = 1; i <= ns; ++i) {
        EXPECT_NEAR(ev(i), want[i], 1e-15) << i;
        for (std::int32_t k = 1; k <= nl; ++k) {
            const double taken = k == kt && i >= 2 && i <= 5 ? want[i] : 0.0;
            EXPECT_EQ(source(k, i), 1.0 - taken) << k << " " << i;
        }
    }
}

// ---- Precipitation and the distributed tributary ---------------------------

// Segments 2..4 of lengths 100, 200, 300; the own surface layer of segment 3
// is layer 3 (no water in layer 2 there): plan widths 40, 30 and 20.
struct SurfaceFixture {
    static constexpr std::int32_t nl = 4, ns = 5, kt = 2;
    Array<double, 1> out, length;
    Array<std::int32_t, 1> surface_layer;
    Array<double, 2> source, width;
    SurfaceFixture() {
        out.allocate(ns);
        length.allocate(ns);
        surface_layer.allocate(ns);
        source.allocate(nl, ns);
        width.allocate(nl, ns);
        out.fill(kUntouched);
        surface_layer.fill(2);
        surface_layer(3) = 3;
        const double l[] = {0, 0, 100, 200, 300, 0};
        for (std::int32_t i = 1; i <= ns; ++i) length(i) = l[i];
        width(2, 2) = 40.0;
        width(3, 3) = 30.0;
        width(2, 4) = 20.0;
        width(3, 2) = width(3, 4) = 99.0;  // not the surface
    }
    void expect_surface_sources(const double (&want)[ns + 1]) const {
        for (std::int32_t i = 1; i <= ns; ++i) {
            EXPECT_NEAR(out(i), want[i], 1e-15) << i;
            for (std::int32_t k = 1; k <= nl; ++k)
                EXPECT_NEAR(source(k, i), k == kt && i >= 2 && i <= 4 ? want[i] : 0.0, 1e-15) << k << " " << i;
        }
    }
};

// 2e-6 m/s on 40 x 100, 30 x 200 and 20 x 300 m^2, into the surface cell
// (layer KT) of each segment, also where the segment's own surface layer
// lies deeper.
TEST(Precipitation, FallsOnThePlanAreaOfEachSegment) {
    SurfaceFixture f;
    zv::precipitation(f.out, f.source, 2e-6, f.width, f.surface_layer, f.length, f.kt, 2, 4);
    f.expect_surface_sources({0, kUntouched, 0.008, 0.012, 0.012, kUntouched});
}

// 0.9 m^3/s over plan areas 4000, 6000 and 6000 m^2 (16000 in all).
TEST(DistributedTributary, SharedByPlanArea) {
    SurfaceFixture f;
    zv::distributed_tributary(f.out, f.source, 0.9, f.width, f.surface_layer, f.length, f.kt, 2, 4);
    f.expect_surface_sources({0, kUntouched, 0.225, 0.3375, 0.3375, kUntouched});
    EXPECT_NEAR(f.out(2) + f.out(3) + f.out(4), 0.9, 1e-15);
}

TEST(InternalHeads, JoinedBothWays) {
    // a = 1 (segments 2..5), b = 2 (segments 8..10).
    EXPECT_TRUE(zv::joined_both_ways(5, 5, 8, 8));
    EXPECT_FALSE(zv::joined_both_ways(4, 5, 8, 8));  // b joins a side segment of a
    EXPECT_FALSE(zv::joined_both_ways(5, 5, 9, 8));  // a ends in a side segment of b
}

// ---- The stage on a small model ---------------------------------------------

// One waterbody (KT = 2) of two branches: branch 1 segments 2..5 with the
// upstream segment 2 out of use (CUS 3), branch 2 segments 8..10; layers
// 2..7 of every segment 1 m thick and 20 m wide, 1000 m long, densities
// 999.0 + 0.1 (k - 2).
std::unique_ptr<zv::Model> small_model(std::int32_t nwbody = 1) {
    auto m = zv::test::allocated_model({.NWBODY = nwbody, .NBRANCH = 2, .NSEGMENT = 12, .NLAYER = 8,
                                        .NTRIBUTARY = 2, .NWITHDRAWAL = 1, .NFAMP = 1, .NDATEMAX = 1});
    zv::Grid& g = m->grid;
    for (std::int32_t w = 1; w <= nwbody; ++w) g.KTWB(w) = 2;
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = nwbody == 1 ? 2 : 1;
    if (nwbody == 2) g.WB_FIRST_BRANCH(2) = g.WB_LAST_BRANCH(2) = 2;
    g.BR_FIRST_SEG(1) = 2;
    g.BR_LAST_SEG(1) = 5;
    g.CUS(1) = 3;
    g.BR_FIRST_SEG(2) = g.CUS(2) = 8;
    g.BR_LAST_SEG(2) = 10;
    for (std::int32_t i = 1; i <= 12; ++i) {
        g.BOTTOM_LAYER(i) = g.BOTTOM_LAYER_MIN(i) = 7;
        g.SEG_LENGTH(i) = 1000.0;
        g.SEG_SURFACE_LAYER(i) = 2;
        g.SURFACE_AREA(i) = 20.0;
        g.SURFACE_VOLUME(i) = 20000.0;
        for (std::int32_t k = 1; k <= 8; ++k) {
            g.LAYER_ELEVATION(k, i) = 12.0 - k;
            g.CELL_WIDTH(k, i) = 20.0;
            g.CELL_AREA(k, i) = 20.0;
            g.CELL_VOLUME(k, i) = 20000.0;
            m->hyd.RHO(k, i) = 999.0 + 0.1 * (k - 2);
        }
    }
    m->run.DLT = 10.0;
    return m;
}

double cell_source_total(const zv::Model& m) {
    double s = 0.0;
    for (double v : m.hyd.CELL_SOURCE_FLOW) s += v;
    return s;
}

// Two tributaries, an inflow point appended by a hydraulic element, a
// lateral withdrawal, precipitation and a distributed tributary:
//   point 1, branch 1, segment 2 (out of use: the column of CUS = 3),
//     0.5 m^3/s at 4 C, by density: denser (999.97) than every layer above
//     the bottom, 5 m^3 of 10000: all of it in layer 7;
//   point 2, branch 2, segment 9, 0.4 m^3/s over the whole column: 0.4 / 6
//     in each of layers 2..7 (equal areas);
//   point 3 (an element's), branch 2, segment 10, 0.25 m^3/s at 25 C, by
//     density: lighter than the surface, all in layer 2;
//   withdrawal 1, branch 1, segment 4, 0.6 m^3/s;
//   precipitation 1e-6 m/s (branch 1) and 2e-6 m/s (branch 2) on 20 x 1000
//     m^2 per segment: 0.02 and 0.04 m^3/s;
//   distributed tributary 0.3 m^3/s on branch 2: 0.1 per segment.
TEST(BranchSourcesStage, EverySourceOfTheBranchesLandsInItsCells) {
    auto mp = small_model();
    zv::Model& m = *mp;
    zv::Boundaries& b = m.bnd;
    zv::Options& o = m.opt;
    o.TRIBUTARIES_ON = o.WITHDRAWALS_ON = true;
    o.FRESH_WATER(1) = true;
    o.PRECIPITATION_ON(1) = true;
    b.QPR(1) = 1e-6;
    b.QPR(2) = 2e-6;
    b.DIST_TRIB_ON(2) = true;
    b.QDTR(2) = 0.3;
    const struct {
        std::int32_t branch, segment;
        double q, t;
        bool density;
    } points[] = {{1, 2, 0.5, 4.0, true}, {2, 9, 0.4, 10.0, false}, {2, 10, 0.25, 25.0, true}};
    for (std::int32_t jt = 1; jt <= 3; ++jt) {
        const auto& p = points[jt - 1];
        b.TRIB_BRANCH(jt) = p.branch;
        b.ITR(jt) = p.segment;
        b.QTR(jt) = p.q;
        b.TTR(jt) = p.t;
        b.TRIB_BY_DENSITY(jt) = p.density;
    }
    b.NINFLOW_ACTIVE = 3;
    b.WD_BRANCH(1) = 1;
    b.IWD(1) = 4;
    b.QWD(1) = 0.6;
    b.WD_ELEVATION(1) = 7.5;
    b.WD_TOP_LAYER(1) = 2;
    b.WD_BOTTOM_LAYER(1) = 7;

    zv::branch_sources_and_sinks(m);

    const zv::View<double, 2>& csf = m.hyd.CELL_SOURCE_FLOW;
    EXPECT_EQ(b.TRIB_LAYER_TOP(1), 7);
    EXPECT_EQ(b.TRIB_LAYER_LOW(1), 7);
    EXPECT_EQ(b.TRIB_LAYER_TOP(2), 2);
    EXPECT_EQ(b.TRIB_LAYER_LOW(2), 7);
    EXPECT_EQ(b.TRIB_LAYER_TOP(3), 2);
    EXPECT_EQ(b.TRIB_LAYER_LOW(3), 2);
    EXPECT_NEAR(csf(7, 3), 0.5, 1e-15);
    EXPECT_NEAR(csf(2, 3), 0.02, 1e-15);  // precipitation only
    for (std::int32_t k = 3; k <= 7; ++k) EXPECT_NEAR(csf(k, 9), 0.4 / 6.0, 1e-15) << k;
    EXPECT_NEAR(csf(2, 9), 0.4 / 6.0 + 0.04 + 0.1, 1e-15);
    EXPECT_NEAR(csf(2, 10), 0.25 + 0.04 + 0.1, 1e-15);
    EXPECT_NEAR(csf(2, 8), 0.04 + 0.1, 1e-15);
    for (std::int32_t k = 1; k <= 8; ++k) EXPECT_EQ(csf(k, 2), 0.0) << "segment out of use, layer " << k;

    // The withdrawal leaves its zone of segment 4, all 0.6 m^3/s of it.
    double withdrawn = 0.0;
    for (std::int32_t k = b.WD_ZONE_TOP(1); k <= b.WD_ZONE_BOTTOM(1); ++k) {
        EXPECT_EQ(csf(k, 4), (k == 2 ? 0.02 : 0.0) - b.QSW(k, 1)) << k;
        withdrawn += b.QSW(k, 1);
    }
    EXPECT_NEAR(withdrawn, 0.6, 1e-15);

    // Everything that came in and went out, and nothing else.
    EXPECT_NEAR(cell_source_total(m), 0.5 + 0.4 + 0.25 - 0.6 + 3 * 0.02 + 3 * 0.04 + 0.3, 1e-14);
    EXPECT_NEAR(b.DIST_TRIB_FLOW(8) + b.DIST_TRIB_FLOW(9) + b.DIST_TRIB_FLOW(10), 0.3, 1e-15);
}

// The lateral inflow of each cell: |QTR| x share over KT .. BOTTOM_LAYER_MIN
// of the point's column. Point 1's layer 7 lies below BOTTOM_LAYER_MIN(3) = 6
// and does not count; point 2 flows out (-0.4) and counts by its size.
TEST(BranchSourcesStage, LateralInflowOfTheCells) {
    auto mp = small_model();
    zv::Model& m = *mp;
    zv::Boundaries& b = m.bnd;
    m.opt.TRIBUTARIES_ON = true;
    m.grid.BOTTOM_LAYER_MIN(3) = 6;
    m.grid.BOTTOM_LAYER_MIN(9) = 5;
    const struct {
        std::int32_t branch, segment;
        double q;
        bool density;
    } points[] = {{1, 2, 0.5, true}, {2, 9, -0.4, false}};
    for (std::int32_t jt = 1; jt <= 2; ++jt) {
        b.TRIB_BRANCH(jt) = points[jt - 1].branch;
        b.ITR(jt) = points[jt - 1].segment;
        b.QTR(jt) = points[jt - 1].q;
        b.TTR(jt) = 4.0;
        b.TRIB_BY_DENSITY(jt) = points[jt - 1].density;
    }
    b.NINFLOW_ACTIVE = 2;
    m.hyd.JUNCTION_SIDE_FLOW(3, 9) = 1.0;  // added to, not overwritten

    zv::branch_sources_and_sinks(m);

    for (std::int32_t i = 1; i <= 12; ++i)
        for (std::int32_t k = 1; k <= 8; ++k) {
            double want = 0.0;
            if (i == 9 && k >= 2 && k <= 5) want = 0.4 / 6.0 + (k == 3 ? 1.0 : 0.0);
            EXPECT_NEAR(m.hyd.JUNCTION_SIDE_FLOW(k, i), want, 1e-15) << k << " " << i;
        }
}

// Branch 2's upstream head is segment 4 of branch 1 and branch 1's
// downstream head is the first segment 8 of branch 2, a side branch each
// way; segment 8 is out of use (CUS(2) = 9), so the head flows into segment
// 9. The volumes of the last accepted step, over DLT = 5 s:
// UP_HEAD_VOLUME(k, 2) = 10 k leaves segment 4 (k = 2 .. BOTTOM_LAYER(8) =
// 5) and DOWN_HEAD_VOLUME(k, 1) = 3 k enters segment 9 (k = 2 ..
// BOTTOM_LAYER(6) = 4).
void link_branches_by_their_heads(zv::Model& m) {
    zv::Grid& g = m.grid;
    zv::Hydrodynamics& h = m.hyd;
    g.CUS(2) = 9;
    g.UP_HEAD_INTERNAL(2) = true;
    g.UP_LINKED_BRANCH(2) = 1;
    g.BR_UP_HEAD_SEG(2) = 4;
    g.DOWN_HEAD_INTERNAL(1) = true;
    g.DOWN_LINKED_BRANCH(1) = 2;
    g.BR_DOWN_HEAD_SEG(1) = 8;
    g.BR_DOWN_HEAD_SEG_CUR(1) = 9;
    g.BOTTOM_LAYER(8) = 5;
    g.BOTTOM_LAYER(6) = 4;
    for (std::int32_t k = 1; k <= 8; ++k) {
        h.UP_HEAD_VOLUME(k, 2) = 10.0 * k;
        h.DOWN_HEAD_VOLUME(k, 1) = 3.0 * k;
    }
    m.run.DLT = 5.0;
}

TEST(BranchSourcesStage, VolumesAcrossInternalHeadsOfOneWaterbody) {
    auto mp = small_model();
    zv::Model& m = *mp;
    link_branches_by_their_heads(m);
    zv::branch_sources_and_sinks(m);
    for (std::int32_t i = 1; i <= 12; ++i)
        for (std::int32_t k = 1; k <= 8; ++k) {
            double want = 0.0;
            if (i == 4 && k >= 2 && k <= 5) want = -2.0 * k;
            if (i == 9 && k >= 2 && k <= 4) want = 0.6 * k;
            EXPECT_NEAR(m.hyd.CELL_SOURCE_FLOW(k, i), want, 1e-15) << k << " " << i;
        }
}

// Joined both ways (branch 2 continues the last segment of branch 1, which
// ends in the first segment of branch 2), or across two waterbodies (left
// to the head interface): no volume from either head here.
TEST(BranchSourcesStage, NoHeadVolumesWhenJoinedBothWaysOrAcrossWaterbodies) {
    for (const bool both_ways : {true, false}) {
        SCOPED_TRACE(both_ways ? "joined both ways" : "two waterbodies");
        auto mp = small_model(both_ways ? 1 : 2);
        zv::Model& m = *mp;
        link_branches_by_their_heads(m);
        if (both_ways) m.grid.BR_UP_HEAD_SEG(2) = 5;
        zv::branch_sources_and_sinks(m);
        for (double v : m.hyd.CELL_SOURCE_FLOW) EXPECT_EQ(v, 0.0);
    }
}

// A wind measured at or below the roughness height 0.003 m cannot be
// brought to 2 m: the run stops with the record, the waterbody and the
// height, not with an evaporation of infinity or of a wind blowing backwards.
TEST(BranchSourcesStage, EvaporationRefusesAWindMeasuredBelowTheRoughnessHeight) {
    for (const double z : {0.003, 0.001, 0.0}) {
        SCOPED_TRACE(z);
        auto mp = small_model();
        zv::Model& m = *mp;
        m.opt.EVAPORATION_ON(1) = true;
        m.heat.WIND_HEIGHT(1) = z;
        const std::string msg = zv::test::fatal_message([&] { zv::branch_sources_and_sinks(m); });
        EXPECT_NE(msg.find("R013, waterbody 1"), std::string::npos) << msg;
        EXPECT_NE(msg.find("CR013_9"), std::string::npos) << msg;
    }
    auto mp = small_model();
    mp->opt.EVAPORATION_ON(1) = true;
    mp->heat.WIND_HEIGHT(1) = 0.0031;
    EXPECT_EQ(zv::test::fatal_message([&] { zv::branch_sources_and_sinks(*mp); }), "<no error>");
}

}  // namespace
