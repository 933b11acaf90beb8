// Gate and spillway flows against the laws worked by hand: free and
// submerged flow, the sign of reverse flow, zero head difference, the weir
// and gate modes of a gate and the water levels at the element ends.
//
// Grid: one waterbody of two branches, segments 2..3 and 6..7, surface
// layer 2. The surface of a segment is the top of layer 2 (Z = 0); the top
// of every bottom layer lies at 0, so the submergence ratio is HD / HU
// (without velocity head).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/state/storage.h"
#include "hydraulics/gate_spillway_flows.h"

namespace {

using zv::Model;

constexpr double kTol = 1e-12;
constexpr std::int32_t kUp = 3;    // upstream segment: centre of branch 1's last segment
constexpr std::int32_t kDown = 7;  // downstream segment inside branch 2

std::unique_ptr<Model> build() {
    auto m = std::make_unique<Model>();
    zv::Dimensions& d = m->dim;
    d.NWBODY = 1;
    d.NBRANCH = 2;
    d.NSEGMENT = 8;
    d.NLAYER = 10;
    d.NTRIBUTARY = 1;
    d.NWITHDRAWAL = 1;
    d.NSTRUCTURE = 1;
    d.NFAMG = 1;
    d.NFAMS = 1;
    d.NDATEMAX = 1;
    zv::prepare_storage(*m);
    zv::Grid& g = m->grid;
    g.KTWB(1) = 2;
    g.WB_FIRST_BRANCH(1) = 1;
    g.WB_LAST_BRANCH(1) = 2;
    g.BR_FIRST_SEG(1) = 2;
    g.BR_LAST_SEG(1) = 3;
    g.BR_FIRST_SEG(2) = 6;
    g.BR_LAST_SEG(2) = 7;
    for (std::int32_t jb = 1; jb <= 2; ++jb) {
        g.BR_SLOPE_FACTOR(jb) = 1.0;
        g.BR_SLOPE_DROP(jb) = 0.0;
    }
    for (std::int32_t i = 1; i <= d.NSEGMENT; ++i) {
        g.SEG_LENGTH(i) = 100.0;
        g.BOTTOM_LAYER(i) = 9;
        g.LAYER_ELEVATION(9, i) = 0.0;
    }
    zv::HydraulicElements& e = m->elem;
    e.SPILLWAY_UP_SEG(1) = kUp;
    e.SPILLWAY_UP_WB(1) = 1;
    e.SPILLWAY_UP_BRANCH(1) = 1;
    e.SPILLWAY_DOWN_WB(1) = 1;
    e.SPILLWAY_DOWN_BRANCH(1) = 2;
    e.SPILLWAY_LATERAL(1) = true;
    e.GATE_UP_SEG(1) = kUp;
    e.GATE_UP_WB(1) = 1;
    e.GATE_UP_BRANCH(1) = 1;
    e.GATE_DOWN_WB(1) = 1;
    e.GATE_DOWN_BRANCH(1) = 2;
    e.GATE_LATERAL(1) = true;
    return m;
}

void set_levels(Model& m, double hu, double hd, std::int32_t down_seg) {
    m.grid.LAYER_ELEVATION(2, kUp) = hu;
    if (down_seg > 0) m.grid.LAYER_ELEVATION(2, down_seg) = hd;
}

struct SpillwayCase {
    const char* what;
    double hu, hd;
    std::int32_t down_seg = kDown;
    double crest = 1.0;
    double a1 = 2.0, b1 = 1.5, a2 = 3.0, b2 = 0.5;
    double u = 0.0;  // velocity of the upstream surface layer
    double expected;
};

class GateSpillwaySpillway : public ::testing::TestWithParam<SpillwayCase> {};

TEST_P(GateSpillwaySpillway, FollowsItsLaws) {
    const SpillwayCase& c = GetParam();
    auto m = build();
    zv::HydraulicElements& e = m->elem;
    set_levels(*m, c.hu, c.hd, c.down_seg);
    e.SPILLWAY_DOWN_SEG(1) = c.down_seg;
    e.SPILLWAY_CREST(1) = c.crest;
    e.SPILLWAY_FREE_COEF(1) = c.a1;
    e.SPILLWAY_FREE_EXP(1) = c.b1;
    e.SPILLWAY_SUB_COEF(1) = c.a2;
    e.SPILLWAY_SUB_EXP(1) = c.b2;
    m->hyd.U(2, kUp) = c.u;
    e.SPILLWAY_FLOW(1) = 99.0;
    zv::SPILLWAY_FLOWS(*m);
    EXPECT_NEAR(e.SPILLWAY_FLOW(1), c.expected, kTol);
}

INSTANTIATE_TEST_SUITE_P(
    GateSpillway, GateSpillwaySpillway,
    ::testing::Values(
        // No downstream segment: HD = -1, free over the crest: 2 x 1.5^1.5.
        SpillwayCase{.what = "free_no_downstream", .hu = 2.5, .hd = 0.0, .down_seg = 0, .expected = 3.6742346141747673},
        // A crest below -1 measures the head from the crest, not from the
        // fixed level -1 above it: 2 x 5^1.5.
        SpillwayCase{.what = "crest_below_minus_one", .hu = 2.0, .hd = 0.0, .down_seg = 0, .crest = -3.0,
                     .expected = 22.360679774997898},
        // Water below a crest under -1 m: the free outfall gives no reverse flow.
        SpillwayCase{.what = "free_outfall_never_back", .hu = -4.0, .hd = 0.0, .down_seg = 0, .crest = -3.0,
                     .expected = 0.0},
        // HD / HU = 0.95: submerged, 3 x 0.1^0.5.
        SpillwayCase{.what = "submerged", .hu = 2.0, .hd = 1.9, .expected = 0.9486832980505138},
        SpillwayCase{.what = "submerged_reverse", .hu = 1.9, .hd = 2.0, .expected = -0.9486832980505138},
        SpillwayCase{.what = "submerged_no_head", .hu = 2.0, .hd = 2.0, .expected = 0.0},
        // Ratio 0.5: free over the tail water, 2 x 1.5^1.5.
        SpillwayCase{.what = "free_over_tail_water", .hu = 3.0, .hd = 1.5, .expected = 3.6742346141747673},
        // Tail water below the crest: 2 x 2^1.5.
        SpillwayCase{.what = "free_over_crest", .hu = 3.0, .hd = 0.5, .expected = 5.656854249492381},
        // A ratio of exactly 0.67 is free: 2 x 0.33^1.5; just above it submerged: 3 x 0.32^0.5.
        SpillwayCase{.what = "ratio_067_free", .hu = 1.0, .hd = 0.67, .crest = 0.5,
                     .expected = 2.0 * 0.33 * std::sqrt(0.33)},
        SpillwayCase{.what = "ratio_068_submerged", .hu = 1.0, .hd = 0.68, .crest = 0.5,
                     .expected = 1.697056274847714},
        // Without a submerged law: free, 2 x 0.1^1.5, and its reverse.
        SpillwayCase{.what = "no_submerged_law", .hu = 2.0, .hd = 1.9, .a2 = 0.0, .expected = 0.06324555320336758},
        SpillwayCase{.what = "free_reverse", .hu = 1.9, .hd = 2.0, .a2 = 0.0, .expected = -0.06324555320336758},
        // Velocity head 25 / 19.62 = 1.274 makes the ratio 1.9 / 3.274 = 0.58: free.
        SpillwayCase{.what = "velocity_head_frees", .hu = 2.0, .hd = 1.9, .u = 5.0, .expected = 0.06324555320336758},
        SpillwayCase{.what = "both_below_crest", .hu = 0.8, .hd = 0.7, .expected = 0.0},
        // At the crest the head is 0.
        SpillwayCase{.what = "at_crest", .hu = 1.0, .hd = 0.5, .expected = 0.0}),
    [](const auto& info) { return std::string(info.param.what); });

struct GateCase {
    const char* what;
    double hu, hd;
    double opening = 0.5;
    std::int32_t down_seg = kDown;
    double sill = 1.0;
    double a1 = 2.0, b1 = 0.5, g1 = 1.0, a2 = 1.5, b2 = 0.5, g2 = 1.0;
    double c1 = 0.0, d1 = 1.5, c2 = 4.0, d2 = 0.5;
    double expected;
};

class GateSpillwayGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(GateSpillwayGate, FollowsItsLaws) {
    const GateCase& c = GetParam();
    auto m = build();
    zv::HydraulicElements& e = m->elem;
    set_levels(*m, c.hu, c.hd, c.down_seg);
    e.GATE_DOWN_SEG(1) = c.down_seg;
    e.GATE_SILL(1) = c.sill;
    e.GATE_SERIES(1) = c.opening;
    e.GATE_FREE_COEF(1) = c.a1;
    e.GATE_FREE_HEAD_EXP(1) = c.b1;
    e.GATE_FREE_OPEN_EXP(1) = c.g1;
    e.GATE_SUB_COEF(1) = c.a2;
    e.GATE_SUB_HEAD_EXP(1) = c.b2;
    e.GATE_SUB_OPEN_EXP(1) = c.g2;
    e.GATE_WEIR_COEF(1) = c.c1;
    e.GATE_WEIR_EXP(1) = c.d1;
    e.GATE_WEIR_SUB_COEF(1) = c.c2;
    e.GATE_WEIR_SUB_EXP(1) = c.d2;
    e.GATE_FLOW(1) = 99.0;
    zv::GATE_FLOWS(*m);
    EXPECT_NEAR(e.GATE_FLOW(1), c.expected, kTol);
}

INSTANTIATE_TEST_SUITE_P(
    GateSpillway, GateSpillwayGate,
    ::testing::Values(
        GateCase{.what = "closed", .hu = 3.0, .hd = 0.5, .opening = 0.0, .expected = 0.0},
        // Levels at the sill: the gate compares strictly.
        GateCase{.what = "levels_at_sill", .hu = 1.0, .hd = 1.0, .expected = 0.0},
        // Free over the sill: 2 x 2^0.5 x 0.5.
        GateCase{.what = "free", .hu = 3.0, .hd = 0.5, .expected = 1.4142135623730951},
        // Free over tail water above the sill (ratio 0.5): 2 x 1.5^0.5 x 0.5.
        GateCase{.what = "free_over_tail_water", .hu = 3.0, .hd = 1.5, .expected = 1.224744871391589},
        GateCase{.what = "free_opening_exponent", .hu = 3.0, .hd = 0.5, .g1 = 2.0, .expected = 0.7071067811865476},
        // Submerged (ratio 0.97): 1.5 x 0.1^0.5 x 0.5.
        GateCase{.what = "submerged", .hu = 3.0, .hd = 2.9, .expected = 0.23717082451262845},
        GateCase{.what = "submerged_reverse", .hu = 2.9, .hd = 3.0, .expected = -0.23717082451262845},
        GateCase{.what = "submerged_no_head", .hu = 3.0, .hd = 3.0, .expected = 0.0},
        // No submerged law and 4.0 in its opening exponent: head HU - 4 whatever HD.
        GateCase{.what = "fixed_tail_level", .hu = 6.0, .hd = 5.9, .a2 = 0.0, .g2 = 4.0,
                 .expected = 1.4142135623730951},
        GateCase{.what = "fixed_tail_level_reverse", .hu = 3.0, .hd = 0.5, .a2 = 0.0, .g2 = 4.0, .expected = -1.0},
        // Opening 0.8 x (HU - S): weir, 3 x 1^1.5; just below it the gate law: 2 x 1 x 0.79.
        GateCase{.what = "weir_free", .hu = 2.0, .hd = 0.5, .opening = 0.8, .c1 = 3.0, .expected = 3.0},
        GateCase{.what = "below_weir_threshold", .hu = 2.0, .hd = 0.5, .opening = 0.79, .c1 = 3.0, .expected = 1.58},
        GateCase{.what = "weir_over_tail_water", .hu = 3.0, .hd = 1.5, .opening = 2.0, .c1 = 3.0,
                 .expected = 5.511351921262151},
        // Submerged weir: 4 x 0.1^0.5, and its reverse.
        GateCase{.what = "weir_submerged", .hu = 2.0, .hd = 1.9, .opening = 1.0, .c1 = 3.0,
                 .expected = 1.2649110640673518},
        GateCase{.what = "weir_submerged_reverse", .hu = 1.9, .hd = 2.0, .opening = 1.0, .c1 = 3.0,
                 .expected = -1.2649110640673518},
        // Without a weir coefficient a wide opening stays with the gate law: 2 x 1 x 5.
        GateCase{.what = "no_weir_law", .hu = 2.0, .hd = 0.5, .opening = 5.0, .expected = 10.0},
        // No downstream segment (HD = -100): never submerged, head HU - S.
        GateCase{.what = "no_downstream", .hu = 3.0, .hd = 0.0, .down_seg = 0, .expected = 1.4142135623730951}),
    [](const auto& info) { return std::string(info.param.what); });

// On a sloping branch a "    DOWN" element reads the upstream level at the
// downstream face, half a segment's drop (0.01 x 100 / 2 = 0.5 m) lower; a
// downstream end in the first segment of its branch reads the level at the
// upstream face, 0.5 m higher.
TEST(GateSpillwayLevels, FaceLevelsOnSlopingBranches) {
    auto m = build();
    zv::HydraulicElements& e = m->elem;
    m->grid.BR_SLOPE_DROP(1) = 0.01;
    m->grid.BR_SLOPE_DROP(2) = 0.01;
    e.SPILLWAY_CREST(1) = 1.0;
    e.SPILLWAY_FREE_COEF(1) = 2.0;
    e.SPILLWAY_FREE_EXP(1) = 1.0;
    e.SPILLWAY_SUB_COEF(1) = 0.0;
    e.SPILLWAY_DOWN_SEG(1) = 0;
    set_levels(*m, 2.5, 0.0, 0);
    zv::SPILLWAY_FLOWS(*m);
    EXPECT_NEAR(e.SPILLWAY_FLOW(1), 3.0, kTol);  // 2 x (2.5 - 1)
    e.SPILLWAY_LATERAL(1) = false;
    zv::SPILLWAY_FLOWS(*m);
    EXPECT_NEAR(e.SPILLWAY_FLOW(1), 2.0, kTol);  // 2 x (2.0 - 1)

    e.SPILLWAY_LATERAL(1) = true;
    set_levels(*m, 3.0, 1.4, 7);
    set_levels(*m, 3.0, 1.4, 6);
    e.SPILLWAY_DOWN_SEG(1) = 7;
    zv::SPILLWAY_FLOWS(*m);
    EXPECT_NEAR(e.SPILLWAY_FLOW(1), 3.2, kTol);  // 2 x (3.0 - 1.4)
    e.SPILLWAY_DOWN_SEG(1) = 6;
    zv::SPILLWAY_FLOWS(*m);
    EXPECT_NEAR(e.SPILLWAY_FLOW(1), 2.2, kTol);  // 2 x (3.0 - 1.9)
}

}  // namespace
