// Withdrawal zones: layer flows add up to the withdrawn flow and vanish
// outside the zone, point and line sinks, a uniform column spread by cell
// areas, a sharp density step that confines the zone, the zone limits, and
// outlets above the surface or below the bottom.
//
// Grid: one branch of segments 2..3, layers 1 m thick with tops
// LAYER_ELEVATION(k) = 11 - k, surface layer 2 (surface at 9, Z = 0),
// bottom layer 9 (bottom at 1); every cell area 20 m^2. Outlets sit at the
// downstream face of segment 3 (no slope), lateral withdrawals at segment 2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/state/storage.h"
#include "hydraulics/withdrawal_zones.h"

namespace {

using zv::Model;

constexpr std::int32_t kNL = 10, kKT = 2, kKB = 9, kOutSeg = 3, kLatSeg = 2;

enum class Profile { Uniform, Gradient, Step };

double density(Profile p, std::int32_t k) {
    switch (p) {
        case Profile::Uniform: return 1000.0;
        case Profile::Gradient: return 998.0 + 0.4 * k;
        case Profile::Step: return k < 5 ? 1000.0 : (k == 5 ? 1005.0 : 1010.0);
    }
    return 0.0;
}

std::unique_ptr<Model> build(Profile p) {
    auto m = std::make_unique<Model>();
    zv::Dimensions& d = m->dim;
    d.NWBODY = 1;
    d.NBRANCH = 1;
    d.NSEGMENT = 4;
    d.NLAYER = kNL;
    d.NTRIBUTARY = 1;
    d.NWITHDRAWAL = 2;
    d.NSTRUCTURE = 2;
    d.NDATEMAX = 1;
    zv::prepare_storage(*m);
    zv::allocate_structure_arrays(*m);
    zv::Grid& g = m->grid;
    g.KTWB(1) = kKT;
    g.WB_FIRST_BRANCH(1) = g.WB_LAST_BRANCH(1) = 1;
    g.BR_FIRST_SEG(1) = 2;
    g.BR_LAST_SEG(1) = 3;
    g.BR_SLOPE_FACTOR(1) = 1.0;
    for (std::int32_t i = 1; i <= 4; ++i) {
        g.SEG_LENGTH(i) = 100.0;
        g.BOTTOM_LAYER(i) = kKB;
        g.SURFACE_AREA(i) = g.SURFACE_AREA_FACE(i) = 20.0;
        for (std::int32_t k = 1; k <= kNL; ++k) {
            g.LAYER_ELEVATION(k, i) = 11.0 - k;
            g.CELL_AREA(k, i) = g.BHR(k, i) = 20.0;
            m->hyd.RHO(k, i) = density(p, k);
        }
    }
    m->run.CUR_WB = 1;
    m->run.CUR_BR = 1;
    m->run.KT = kKT;
    m->run.SEG_DOWN = kOutSeg;
    m->run.I = kLatSeg;
    return m;
}

void set_outlet(Model& m, std::int32_t js, double q, double e0, std::int32_t top, std::int32_t bottom,
                bool point, double width = 0.0) {
    zv::HydraulicElements& e = m.elem;
    e.QSTR(js, 1) = q;
    e.STR_ELEVATION(js, 1) = e0;
    e.STR_TOP_LAYER(js, 1) = top;
    e.STR_BOTTOM_LAYER(js, 1) = bottom;
    e.SINK_IS_POINT(js, 1) = point;
    e.STR_WIDTH(js, 1) = width;
}

void set_withdrawal(Model& m, std::int32_t n, double q, double e0, std::int32_t top, std::int32_t bottom) {
    m.bnd.QWD(n) = q;
    m.bnd.WD_ELEVATION(n) = e0;
    m.bnd.WD_TOP_LAYER(n) = top;
    m.bnd.WD_BOTTOM_LAYER(n) = bottom;
}

// Layer flows of the last call: the outlet's STR_LAYER_FLOW or QSW(., 1).
std::vector<double> lateral_flows(const Model& m) {
    std::vector<double> f(kNL + 1, 0.0);
    for (std::int32_t k = 1; k <= kNL; ++k) f[k] = m.bnd.QSW(k, 1);
    return f;
}
std::vector<double> outlet_flows(const Model& m) {
    std::vector<double> f(kNL + 1, 0.0);
    for (std::int32_t k = 1; k <= kNL; ++k) f[k] = m.elem.STR_LAYER_FLOW(k);
    return f;
}

struct ZoneCase {
    const char* what;
    bool lateral;
    Profile profile;
    double q, e0;
    std::int32_t top, bottom;
    bool point = true;
    double width = 0.0;
    // Layers that may carry flow.
    std::int32_t first, last;
};

class WithdrawalZoneConservation : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(WithdrawalZoneConservation, LayerFlowsAddUpInsideTheLimits) {
    const ZoneCase& c = GetParam();
    auto m = build(c.profile);
    std::vector<double> f;
    if (c.lateral) {
        for (std::int32_t k = 1; k <= kNL; ++k) m->bnd.QSW(k, 1) = 7.0;  // stale values
        set_withdrawal(*m, 1, c.q, c.e0, c.top, c.bottom);
        zv::LATERAL_WITHDRAWAL_PROFILE(*m, 1);
        f = lateral_flows(*m);
        EXPECT_LE(c.first, m->bnd.WD_ZONE_TOP(1));
        EXPECT_LE(m->bnd.WD_ZONE_TOP(1), m->bnd.WD_ZONE_BOTTOM(1));
        EXPECT_LE(m->bnd.WD_ZONE_BOTTOM(1), c.last);
        for (std::int32_t k = 1; k <= kNL; ++k)
            if (k < m->bnd.WD_ZONE_TOP(1) || k > m->bnd.WD_ZONE_BOTTOM(1)) {
                EXPECT_EQ(f[k], 0.0) << k;
            }
    } else {
        set_outlet(*m, 1, c.q, c.e0, c.top, c.bottom, c.point, c.width);
        zv::OUTLET_WITHDRAWAL_PROFILE(*m, 1);
        f = outlet_flows(*m);
        for (std::int32_t k = 1; k <= kNL; ++k) EXPECT_EQ(m->bnd.QOUT(k, 1), f[k]) << k;
    }
    double sum = 0.0;
    for (std::int32_t k = 1; k <= kNL; ++k) {
        ASSERT_TRUE(std::isfinite(f[k])) << k;
        EXPECT_GE(f[k], 0.0) << k;
        if (k < c.first || k > c.last) {
            EXPECT_EQ(f[k], 0.0) << k;
        }
        sum += f[k];
    }
    EXPECT_NEAR(sum, c.q, 1e-12 * c.q);
}

INSTANTIATE_TEST_SUITE_P(
    WithdrawalZone, WithdrawalZoneConservation,
    ::testing::Values(
        ZoneCase{"outlet_point_gradient", false, Profile::Gradient, 25.0, 5.5, 2, 9, true, 0.0, 2, 9},
        ZoneCase{"outlet_point_small_flow", false, Profile::Gradient, 0.05, 5.5, 2, 9, true, 0.0, 2, 9},
        ZoneCase{"outlet_line_gradient", false, Profile::Gradient, 25.0, 5.5, 2, 9, false, 15.0, 2, 9},
        ZoneCase{"outlet_line_narrow", false, Profile::Gradient, 3.0, 4.2, 2, 9, false, 0.5, 2, 9},
        // A line sink without a width is drawn as a point sink.
        ZoneCase{"outlet_line_no_width", false, Profile::Gradient, 3.0, 4.2, 2, 9, false, 0.0, 2, 9},
        ZoneCase{"outlet_limits", false, Profile::Uniform, 8.0, 5.5, 4, 7, true, 0.0, 4, 7},
        ZoneCase{"outlet_above_surface", false, Profile::Gradient, 8.0, 12.0, 2, 9, true, 0.0, 2, 9},
        ZoneCase{"outlet_below_bottom", false, Profile::Step, 8.0, 0.5, 2, 9, true, 0.0, 2, 9},
        // Outlet layer 7 below bottom limit 5: moved to the surface layer, above
        // top limit 4; the zone still holds the outlet layer.
        ZoneCase{"outlet_moved_above_top_limit", false, Profile::Step, 8.0, 3.5, 4, 5, true, 0.0, 2, 5},
        ZoneCase{"lateral_gradient", true, Profile::Gradient, 12.0, 6.3, 2, 9, true, 0.0, 2, 9},
        ZoneCase{"lateral_limits", true, Profile::Gradient, 400.0, 6.3, 4, 6, true, 0.0, 4, 6},
        ZoneCase{"lateral_step", true, Profile::Step, 40.0, 5.5, 2, 9, true, 0.0, 2, 9},
        ZoneCase{"lateral_moved_above_top_limit", true, Profile::Step, 8.0, 3.5, 4, 5, true, 0.0, 2, 5}),
    [](const auto& info) { return std::string(info.param.what); });

// Cases worked by hand on the linear column (Profile::Gradient: rho(k) =
// 998 + 0.4 k, 0.4 kg/m^3 per metre), layer flows to 1e-12. Wherever the
// search stops, the zone height is compared with the distance dz of the
// layer top from the outlet, N = sqrt(|drho| / (dz rho(ko)) x 9.81); in this
// column drho / dz is the same for every layer, so N is too.
struct HandZone {
    const char* what;
    bool lateral;
    double q, e0;
    std::int32_t top, bottom;
    bool point;
    double width;
    double downstream_raise;  // of the layer tops of the segment below the outlet's
    std::int32_t zone_top, zone_bottom;
    const double* flow;       // layers 0 .. kNL (0 unused)
};

void PrintTo(const HandZone& c, std::ostream* os) { *os << c.what; }

class WithdrawalZoneWorkedByHand : public ::testing::TestWithParam<HandZone> {};

TEST_P(WithdrawalZoneWorkedByHand, ZoneAndLayerFlows) {
    const HandZone& c = GetParam();
    auto m = build(Profile::Gradient);
    for (std::int32_t k = 1; k <= kNL; ++k) m->grid.LAYER_ELEVATION(k, kOutSeg + 1) += c.downstream_raise;
    std::vector<double> f;
    if (c.lateral) {
        set_withdrawal(*m, 1, c.q, c.e0, c.top, c.bottom);
        zv::LATERAL_WITHDRAWAL_PROFILE(*m, 1);
        EXPECT_EQ(m->bnd.WD_ZONE_TOP(1), c.zone_top);
        EXPECT_EQ(m->bnd.WD_ZONE_BOTTOM(1), c.zone_bottom);
        f = lateral_flows(*m);
    } else {
        set_outlet(*m, 1, c.q, c.e0, c.top, c.bottom, c.point, c.width);
        zv::OUTLET_WITHDRAWAL_PROFILE(*m, 1);
        f = outlet_flows(*m);
    }
    for (std::int32_t k = 1; k <= kNL; ++k) {
        EXPECT_NEAR(f[k], c.flow[k], 1e-12) << k;
        if (k < c.zone_top || k > c.zone_bottom) {
            EXPECT_EQ(f[k], 0.0) << k;
        }
    }
}

// Outlet at 5.5 in layer 5 (rho 1000), search over 2..9, r = (5.5 - 2) /
// (9 - 2) = 0.5: sink factor 1. Point sink, 0.5 m^3/s:
//   up    layer 4: dz 1.5, N = 0.0511468, h = (0.5 / N)^0.333333 = 2.1382 > 1.5
//         layer 3: dz 2.5, N = 0.0560286, h = 2.0742 <= 2.5: the zone top
//   down  layer 6: dz 0.5, h = 1.7805; layer 7: dz 1.5, h = 1.9049;
//         layer 8: dz 2.5, h = 1.9387 <= 2.5: the zone bottom
// The zone stays below the surface (5.5 + 2.0742 < 9) and above the bottom
// of layer 8 (5.5 - 1.9387 > 2): Dt = |1000 - 999.2| = 0.8, Db = |1000 -
// 1001.2| = 1.2, D = 1.2. Weights |1 - ((rho(k) - 1000) / 1.2)^2| x 20 over
// 3..8: 5/9, 8/9, 1, 8/9, 5/9, 0, in all 35/9 x 20; the flows 0.5 x (5, 8,
// 9, 8, 5, 0) / 35.
constexpr double kMid[kNL + 1] = {0, 0, 0, 0.5 * 5 / 35, 0.5 * 8 / 35, 0.5 * 9 / 35, 0.5 * 8 / 35, 0.5 * 5 / 35,
                                  0, 0, 0};
// Line sink 10 m wide at the same place, 1 m^3/s: h = sqrt(2 c q / (N x 10))
//   up    layer 4: 1.9775 > 1.5; layer 3: 1.8893 <= 2.5: the zone top
//   down  layer 6: 1.5025 > 0.5; layer 7: 1.6628 > 1.5; layer 8: 1.7072 <= 2.5
// (with c in place of 2c the zone would end at layer 4: 1.3983 <= 1.5). The
// same zone and D as the point sink: the flows 1 x (5, 8, 9, 8, 5, 0) / 35.
constexpr double kLine[kNL + 1] = {0, 0, 0, 5.0 / 35, 8.0 / 35, 9.0 / 35, 8.0 / 35, 5.0 / 35, 0, 0, 0};
// Outlet at 2.5 in layer 8 (rho 1001.2), r = 0.5 / 7 = 0.071 < 0.1: sink
// factor 2 (it lies in the bottom tenth of the range). Point sink,
// 0.6 m^3/s, h = (2 x 0.6 / N)^0.333333:
//   up    layer 7: dz 1.5, N = 0.0511162, h = 2.8633 > 1.5
//         layer 6: dz 2.5, N = 0.0559950, h = 2.7776 > 2.5
//         (with factor 1: h = 2.2046 <= 2.5 would end the zone here)
//         layer 5: dz 3.5, N = 0.0579603, h = 2.7459 <= 3.5: the zone top
//   down  layer 9: dz 0.5, N = 0.0885358, h = 2.3843 > 0.5: the zone runs to
//         the search limit 9
// Dt = |1001.2 - 1000| = 1.2; 2.5 - 2.3843 <= 1 (the bottom of layer 9), so
// Db = 0.4 x 2.3843 / (2.5 - 1) = 0.6358; D = 1.2. Weights over 5..9: 0,
// 5/9, 8/9, 1, 8/9; the flows 0.6 x (0, 5, 8, 9, 8) / 30.
constexpr double kLow[kNL + 1] = {0, 0, 0, 0, 0, 0, 0.1, 0.16, 0.18, 0.16, 0};
// Bottom limit 2 = KT, outlet at 5.5: the search runs to KT + 1 = 3; the
// outlet layer 5 lies below the bottom limit, so the outlet moves to the
// surface layer at the surface, 9. r = (9 - 8) / (9 - 8) = 1 > 0.9: sink
// factor 2. Nothing to search upward (h = 0); the zone reaches the surface
// and the outlet is on it: Dt = 1e-20. Down, layer 3: dz 1, N = sqrt(0.4 /
// 998.8 x 9.81) = 0.0626795, h = (2 x 1 / N)^0.333333 = 3.17177 > 1, and
// 9 - 3.17177 <= 7 (the bottom of layer 3): Db = 0.4 x 3.17177 / 2 =
// 0.634353 = D. Weights: layer 2 by the surface area, 20; layer 3
// 20 x (1 - (0.4 / 0.634353)^2) = 12.04779. Flows 20 / 32.04779 and
// 12.04779 / 32.04779 of 1 m^3/s.
constexpr double kAtKt[kNL + 1] = {0, 0, 0.6240679841425019, 0.3759320158574982, 0, 0, 0, 0, 0, 0, 0};
// The floor of the segment downstream lies 0.5 m higher, at 1.5, than the
// outlet segment's (1). An outlet at 1.2 is at or below it: it moves to
// the top of the bottom layer 9 (e = 2, rho 1001.6). r = 0: sink factor 2.
// Point sink, 0.5 m^3/s: N = sqrt(0.4 / 1001.6 x 9.81) = 0.0625918 for
// every layer above, h = (1 / N)^0.333333 = 2.51861 > 1 (layer 8), > 2
// (layer 7), <= 3 (layer 6): the zone top 6. Nothing below the bottom
// layer: Db = 1e-20; Dt = |1001.6 - 1000.4| = 1.2. Weights over 6..9: 0,
// 5/9, 8/9, 1: the flows 0.5 x (0, 5, 8, 9) / 22. (Read at the outlet
// segment, the floor 1 would leave the outlet at 1.2 and the zone at 7..9.)
constexpr double kFloor[kNL + 1] = {0, 0, 0, 0, 0, 0, 0, 0.5 * 5 / 22, 0.5 * 8 / 22, 0.5 * 9 / 22, 0};

const HandZone kHandZones[] = {
    {"outlet_point_sink", false, 0.5, 5.5, 2, 9, true, 0.0, 0.0, 3, 8, kMid},
    {"lateral_point_sink", true, 0.5, 5.5, 2, 9, true, 0.0, 0.0, 3, 8, kMid},
    {"outlet_line_sink", false, 1.0, 5.5, 2, 9, false, 10.0, 0.0, 3, 8, kLine},
    {"outlet_sink_factor_2", false, 0.6, 2.5, 2, 9, true, 0.0, 0.0, 5, 9, kLow},
    {"lateral_sink_factor_2", true, 0.6, 2.5, 2, 9, true, 0.0, 0.0, 5, 9, kLow},
    {"outlet_bottom_limit_at_kt", false, 1.0, 5.5, 2, 2, true, 0.0, 0.0, 2, 3, kAtKt},
    {"lateral_bottom_limit_at_kt", true, 1.0, 5.5, 2, 2, true, 0.0, 0.0, 2, 3, kAtKt},
    {"outlet_below_the_downstream_floor", false, 0.5, 1.2, 2, 9, true, 0.0, 0.5, 6, 9, kFloor},
};

INSTANTIATE_TEST_SUITE_P(WithdrawalZone, WithdrawalZoneWorkedByHand, ::testing::ValuesIn(kHandZones),
                         [](const auto& info) { return std::string(info.param.what); });

// A uniform column: the zone runs over the search limits and the flow goes
// by cell area. Layer 4 has twice the area: 7 m^3/s over 3..8 = 1, 2, 1, 1, 1, 1.
TEST(WithdrawalZone, UniformColumnSharesByArea) {
    auto m = build(Profile::Uniform);
    m->grid.CELL_AREA(4, kLatSeg) = 40.0;
    set_withdrawal(*m, 1, 7.0, 5.5, 3, 8);
    zv::LATERAL_WITHDRAWAL_PROFILE(*m, 1);
    EXPECT_EQ(m->bnd.WD_ZONE_TOP(1), 3);
    EXPECT_EQ(m->bnd.WD_ZONE_BOTTOM(1), 8);
    const double want[kNL + 1] = {0, 0, 0, 1, 2, 1, 1, 1, 1, 0, 0};
    for (std::int32_t k = 1; k <= kNL; ++k) EXPECT_NEAR(m->bnd.QSW(k, 1), want[k], 1e-12) << k;

    // The outlet weights its surface layer by the surface area at the face:
    // 60 + 6 x 20 over 2..8, 9 m^3/s: 3, then 1 each.
    m->grid.SURFACE_AREA_FACE(kOutSeg) = 60.0;
    set_outlet(*m, 1, 9.0, 5.5, 2, 8, true);
    zv::OUTLET_WITHDRAWAL_PROFILE(*m, 1);
    const double want_out[kNL + 1] = {0, 0, 3, 1, 1, 1, 1, 1, 1, 0, 0};
    for (std::int32_t k = 1; k <= kNL; ++k) EXPECT_NEAR(m->elem.STR_LAYER_FLOW(k), want_out[k], 1e-12) << k;
}

// Layer 5 (1005) between 1000 above and 1010 below, 0.01 m^3/s at 5.5:
// upward, N = sqrt(5 / (1.5 x 1005) x 9.81) = 0.180, h = (0.01 / 0.180)^(1/3)
// = 0.38 <= 1.5, so the zone top is layer 4; downward N = 0.312, h = 0.317
// <= 0.5, bottom layer 6. Both ends differ by the density scale 5 and get
// weight 0: the outlet layer takes everything.
TEST(WithdrawalZone, SharpStepConfinesTheZone) {
    auto m = build(Profile::Step);
    set_withdrawal(*m, 1, 0.01, 5.5, 2, 9);
    zv::LATERAL_WITHDRAWAL_PROFILE(*m, 1);
    EXPECT_EQ(m->bnd.WD_ZONE_TOP(1), 4);
    EXPECT_EQ(m->bnd.WD_ZONE_BOTTOM(1), 6);
    for (std::int32_t k = 1; k <= kNL; ++k) EXPECT_NEAR(m->bnd.QSW(k, 1), k == 5 ? 0.01 : 0.0, 1e-15) << k;

    // Same for an outlet point sink and a line sink at the same place.
    for (bool point : {true, false}) {
        set_outlet(*m, 1, 0.01, 5.5, 2, 9, point, 10.0);
        zv::OUTLET_WITHDRAWAL_PROFILE(*m, 1);
        for (std::int32_t k = 1; k <= kNL; ++k)
            EXPECT_NEAR(m->elem.STR_LAYER_FLOW(k), k == 5 ? 0.01 : 0.0, 1e-15) << k << " point " << point;
    }
}

// An outlet at or below the bottom sits in the bottom layer; in the step
// profile layer 9 differs from nothing above it, so its neighbour layer 8
// (same density) shares the flow and nothing above it does.
TEST(WithdrawalZone, OutletsAboveAndBelowTheColumn) {
    auto m = build(Profile::Step);
    set_withdrawal(*m, 1, 0.01, 0.5, 2, 9);
    zv::LATERAL_WITHDRAWAL_PROFILE(*m, 1);
    EXPECT_EQ(m->bnd.WD_ZONE_BOTTOM(1), kKB);
    EXPECT_GT(m->bnd.QSW(kKB, 1), 0.0);
    for (std::int32_t k = 1; k <= 5; ++k) EXPECT_EQ(m->bnd.QSW(k, 1), 0.0) << k;

    set_withdrawal(*m, 1, 0.01, 12.0, 2, 9);
    zv::LATERAL_WITHDRAWAL_PROFILE(*m, 1);
    EXPECT_EQ(m->bnd.WD_ZONE_TOP(1), kKT);
    EXPECT_GT(m->bnd.QSW(kKT, 1), 0.0);
    for (std::int32_t k = 5; k <= kNL; ++k) EXPECT_EQ(m->bnd.QSW(k, 1), 0.0) << k;
}

TEST(WithdrawalZone, ZeroFlowKeepsTheSearchLimits) {
    auto m = build(Profile::Gradient);
    for (std::int32_t k = 1; k <= kNL; ++k) m->bnd.QSW(k, 2) = 3.0;
    set_withdrawal(*m, 2, 0.0, 6.3, 3, 7);
    zv::LATERAL_WITHDRAWAL_PROFILE(*m, 2);
    EXPECT_EQ(m->bnd.WD_ZONE_TOP(2), 3);
    EXPECT_EQ(m->bnd.WD_ZONE_BOTTOM(2), 7);
    for (std::int32_t k = 1; k <= kNL; ++k) EXPECT_EQ(m->bnd.QSW(k, 2), 0.0) << k;
}

// Outlets of one branch add into QOUT; STR_LAYER_FLOW holds only the last.
// Layers of the last segment without outflow lose their velocity only in
// the call for the last structure column (NSTRUCTURE = 2).
TEST(WithdrawalZone, OutletsAccumulateAndLastColumnResetsVelocities) {
    auto m = build(Profile::Step);
    for (std::int32_t k = 1; k <= kNL; ++k) m->hyd.U(k, kOutSeg) = 1.0;
    set_outlet(*m, 1, 0.01, 5.5, 2, 9, true);
    set_outlet(*m, 2, 4.0, 8.5, 2, 3, true);
    zv::OUTLET_WITHDRAWAL_PROFILE(*m, 1);
    for (std::int32_t k = 1; k <= kNL; ++k) EXPECT_EQ(m->hyd.U(k, kOutSeg), 1.0) << k;
    const std::vector<double> first = outlet_flows(*m);
    zv::OUTLET_WITHDRAWAL_PROFILE(*m, 2);
    const std::vector<double> second = outlet_flows(*m);
    double s2 = 0.0, total = 0.0;
    for (std::int32_t k = 1; k <= kNL; ++k) {
        EXPECT_NEAR(m->bnd.QOUT(k, 1), first[k] + second[k], 1e-15) << k;
        s2 += second[k];
        total += m->bnd.QOUT(k, 1);
        EXPECT_EQ(m->hyd.U(k, kOutSeg), m->bnd.QOUT(k, 1) == 0.0 ? 0.0 : 1.0) << k;
    }
    EXPECT_NEAR(s2, 4.0, 1e-12);
    EXPECT_NEAR(total, 4.01, 1e-12);
    EXPECT_EQ(second[5], 0.0);  // the first outlet's layer is not part of the second zone
}

}  // namespace
