// The gate and spillway laws on their own: given end levels and
// coefficients, against flows worked by hand; the submergence test and the
// end levels of sloping branches.
#include <gtest/gtest.h>

#include <cmath>

#include "hydraulics/gate_spillway_flows.h"

namespace {

using zv::EndLevels;

constexpr double kTol = 1e-12;

TEST(GateSpillwayLaws, SignedPowerLaw) {
    EXPECT_NEAR(zv::signed_power_law(2.0, 4.0, 0.5), 4.0, kTol);    // 2 x 4^0.5
    EXPECT_NEAR(zv::signed_power_law(2.0, -4.0, 0.5), -4.0, kTol);  // reverse: -(2 x 4^0.5)
    EXPECT_NEAR(zv::signed_power_law(3.0, 0.25, 1.5), 0.375, kTol);
    EXPECT_NEAR(zv::signed_power_law(3.0, -0.25, 1.5), -0.375, kTol);
    EXPECT_EQ(zv::signed_power_law(3.0, 0.0, 1.5), 0.0);
}

TEST(GateSpillwayLaws, EndLevels) {
    // 5 - 0.2 x 0.95 = 4.81 at the centre; half of a 100 m segment at a drop
    // of 0.01 m/m is 0.5 m either way.
    const double centre = zv::centre_surface(5.0, 0.2, 0.95);
    EXPECT_NEAR(centre, 4.81, kTol);
    EXPECT_NEAR(zv::downstream_face_surface(centre, 0.01, 100.0), 4.31, kTol);
    EXPECT_NEAR(zv::upstream_face_surface(centre, 0.01, 100.0), 5.31, kTol);
    // A surface above the top of the layer (negative depression) stands higher.
    EXPECT_NEAR(zv::centre_surface(5.0, -0.3, 1.0), 5.3, kTol);
}

TEST(GateSpillwayLaws, Submergence) {
    struct Case {
        const char* what;
        EndLevels h;
        double bottom, velocity;
        bool submerged;
    };
    const Case table[] = {
        {"depth ratio 0.95", {2.0, 1.9}, 0.0, 0.0, true},
        // Exactly 0.67 is free; 0.68 is submerged.
        {"ratio 0.67", {1.0, 0.67}, 0.0, 0.0, false},
        {"ratio 0.68", {1.0, 0.68}, 0.0, 0.0, true},
        // Over a bottom at 0.5: 1.0 / 1.5 = 0.667 free, 1.1 / 1.5 = 0.733 submerged.
        {"raised bottom, free", {2.0, 1.5}, 0.5, 0.0, false},
        {"raised bottom, submerged", {2.0, 1.6}, 0.5, 0.0, true},
        // 5 m/s adds 25 / 19.62 = 1.274 m: 1.9 / 3.274 = 0.580.
        {"velocity head", {2.0, 1.9}, 0.0, 5.0, false},
        {"velocity head of a reverse velocity", {2.0, 1.9}, 0.0, -5.0, false},
        // No water over the bottom downstream.
        {"dry downstream", {2.0, -1.0}, 0.0, 0.0, false},
        {"downstream at the bottom", {2.0, 0.5}, 0.5, 0.0, false},
        // The tail water higher than the head water.
        {"reverse head", {1.9, 2.0}, 0.0, 0.0, true},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zv::runs_submerged(c.h, c.bottom, c.velocity), c.submerged);
    }
}

TEST(GateSpillwayLaws, SpillwayFlowByHand) {
    struct Case {
        const char* what;
        EndLevels h;
        bool submerged;
        double flow;
    };
    // Crest 1, free 2 h^1.5, submerged 3 dh^0.5.
    const zv::SpillwayLaw law{1.0, 2.0, 1.5, 3.0, 0.5};
    const Case table[] = {
        {"submerged: 3 x 0.1^0.5", {2.0, 1.9}, true, 0.9486832980505138},
        {"submerged reverse", {1.9, 2.0}, true, -0.9486832980505138},
        {"submerged, no head", {2.0, 2.0}, true, 0.0},
        {"free over the crest: 2 x 2^1.5", {3.0, 0.5}, false, 5.656854249492381},
        {"free over the tail water: 2 x 1.5^1.5", {3.0, 1.5}, false, 3.6742346141747673},
        {"free reverse: -2 x 0.1^1.5", {1.9, 2.0}, false, -0.0632455532033676},
        // The tail water at the crest and the head water below it: back over the crest.
        {"free reverse over the crest: -2 x 0.5^1.5", {0.5, 1.0}, false, -0.7071067811865476},
        {"head water at the crest", {1.0, 0.5}, false, 0.0},
        // Both below the crest: nothing, whatever the submergence says.
        {"both below the crest", {0.8, 0.7}, true, 0.0},
        {"both below the crest, free", {0.8, 0.7}, false, 0.0},
        // No downstream segment: HD = -1 below the crest, head HU - crest.
        {"no downstream", {2.5, -1.0}, false, 3.6742346141747673},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(zv::spillway_flow(law, c.h, c.submerged), c.flow, kTol);
    }
    // A crest below the no-downstream level of -1 measures the head from -1:
    // 2 x (2 + 1)^1.5.
    const zv::SpillwayLaw low{-3.0, 2.0, 1.5, 0.0, 0.0};
    EXPECT_NEAR(zv::spillway_flow(low, {2.0, -1.0}, false), 10.392304845413264, kTol);

    // The spillway compares with its crest inclusively.
    EXPECT_TRUE(zv::spillway_passes_water(law, {1.0, 0.0}));
    EXPECT_TRUE(zv::spillway_passes_water(law, {0.0, 1.0}));
    EXPECT_FALSE(zv::spillway_passes_water(law, {0.99, 0.99}));
}

TEST(GateSpillwayLaws, GateFlowByHand) {
    struct Case {
        const char* what;
        double opening;
        EndLevels h;
        bool submerged;
        double weir_coef;
        double flow;
    };
    // Sill 1; gate law free 2 h^0.5 B, submerged 1.5 dh^0.5 B; weir law free
    // c1 h^1.5, submerged 4 dh^0.5.
    const auto law_with = [](double weir_coef) {
        zv::GateLaw g;
        g.sill = 1.0;
        g.free_coef = 2.0, g.free_head_exp = 0.5, g.free_open_exp = 1.0;
        g.sub_coef = 1.5, g.sub_head_exp = 0.5, g.sub_open_exp = 1.0;
        g.weir_coef = weir_coef, g.weir_exp = 1.5;
        g.weir_sub_coef = 4.0, g.weir_sub_exp = 0.5;
        return g;
    };
    const Case table[] = {
        {"closed", 0.0, {3.0, 0.5}, false, 0.0, 0.0},
        {"closed and submerged", 0.0, {3.0, 2.9}, true, 3.0, 0.0},
        // The gate compares with its sill strictly.
        {"levels at the sill", 0.5, {1.0, 1.0}, false, 0.0, 0.0},
        {"free: 2 x 2^0.5 x 0.5", 0.5, {3.0, 0.5}, false, 0.0, 1.4142135623730951},
        {"free over the tail water: 2 x 1.5^0.5 x 0.5", 0.5, {3.0, 1.5}, false, 0.0, 1.224744871391589},
        {"submerged: 1.5 x 0.1^0.5 x 0.5", 0.5, {3.0, 2.9}, true, 0.0, 0.23717082451262844},
        {"submerged reverse", 0.5, {2.9, 3.0}, true, 0.0, -0.23717082451262844},
        // Opening 0.8 x (2 - 1): weir, 3 x 1^1.5; at 0.79 the gate law: 2 x 1 x 0.79.
        {"weir at the threshold", 0.8, {2.0, 0.5}, false, 3.0, 3.0},
        {"gate just below the threshold", 0.79, {2.0, 0.5}, false, 3.0, 1.58},
        {"weir submerged: 4 x 0.1^0.5", 1.0, {2.0, 1.9}, true, 3.0, 1.2649110640673518},
        {"weir submerged reverse", 1.0, {1.9, 2.0}, true, 3.0, -1.2649110640673518},
        // Over the tail water: 3 x 1.5^1.5.
        {"weir over the tail water", 2.0, {3.0, 1.5}, false, 3.0, 5.511351921262151},
        // Without a weir coefficient a wide opening keeps the gate law: 2 x 1 x 5.
        {"no weir law", 5.0, {2.0, 0.5}, false, 0.0, 10.0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(zv::gate_flow(law_with(c.weir_coef), c.opening, c.h, c.submerged), c.flow, kTol);
    }

    // Without a submerged law a non-zero g2 is a fixed tail-water level:
    // head 6 - 4 = 2 whatever HD, 2 x 2^0.5 x 0.5; below it, reverse.
    zv::GateLaw fixed = law_with(0.0);
    fixed.sub_coef = 0.0;
    fixed.sub_open_exp = 4.0;
    EXPECT_NEAR(zv::gate_flow(fixed, 0.5, {6.0, 5.9}, false), 1.4142135623730951, kTol);
    EXPECT_NEAR(zv::gate_flow(fixed, 0.5, {3.0, 0.5}, false), -1.0, kTol);  // -(2 x 1^0.5 x 0.5)
    // With g2 = 0 the free head is the ordinary one.
    fixed.sub_open_exp = 0.0;
    EXPECT_NEAR(zv::gate_flow(fixed, 0.5, {3.0, 0.5}, false), 1.4142135623730951, kTol);

    // The opening exponent of the free law: 2 x 2^0.5 x 0.5^2.
    zv::GateLaw squared = law_with(0.0);
    squared.free_open_exp = 2.0;
    EXPECT_NEAR(zv::gate_flow(squared, 0.5, {3.0, 0.5}, false), 0.7071067811865476, kTol);

    EXPECT_FALSE(zv::gate_passes_water(law_with(0.0), 0.0, {3.0, 3.0}));
    EXPECT_TRUE(zv::gate_passes_water(law_with(0.0), 0.1, {1.0, 1.01}));
    EXPECT_FALSE(zv::gate_passes_water(law_with(0.0), 0.1, {1.0, 1.0}));
}

}  // namespace
