// The zone search of the withdrawal zones on a column given directly: the
// outlet layer and search limits, and the zone and weights of small columns
// worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "driver/core/array.h"
#include "hydraulics/withdrawal_zones.h"

namespace {

constexpr std::int32_t kNL = 10;

// A column of kNL layers, 1 m thick with tops 11 - k (+ raise), surface
// layer 2 and bottom layer 9.
struct Column {
    zv::Array<double, 1> top, rho, area, weight;
    zv::WithdrawalColumn c;

    explicit Column(double raise = 0.0) {
        top.allocate(kNL);
        rho.allocate(kNL);
        area.allocate(kNL);
        weight.allocate(kNL);
        for (std::int32_t k = 1; k <= kNL; ++k) {
            top(k) = 11.0 - k + raise;
            rho(k) = 1000.0;
            area(k) = 20.0;
        }
        c.kt = 2;
        c.kb = 9;
        c.q = 1.0;
        c.top_limit = 2;
        c.bottom_limit = 9;
        c.point_sink = true;
        c.shift = raise;
        c.surface = 9.0;
        c.floor_level = top(10) - raise;
    }

    zv::WithdrawalOutlet outlet() const { return zv::place_withdrawal_outlet(top, c); }
    zv::WithdrawalZone zone(double surface_area) {
        return zv::withdrawal_zone(top, rho, area, surface_area, c, outlet(), weight);
    }
};

TEST(WithdrawalZoneSearch, PointOrLineSink) {
    EXPECT_TRUE(zv::treated_as_point_sink(true, 10.0));
    EXPECT_TRUE(zv::treated_as_point_sink(true, 0.0));
    EXPECT_FALSE(zv::treated_as_point_sink(false, 10.0));
    EXPECT_TRUE(zv::treated_as_point_sink(false, 0.0));
    EXPECT_TRUE(zv::treated_as_point_sink(false, -1.0));
}

TEST(WithdrawalZoneSearch, OutletLayerAndSearchLimits) {
    struct Case {
        const char* what;
        double e0;
        std::int32_t top_limit, bottom_limit;
        double shift;
        std::int32_t ko;
        double e;
        std::int32_t search_top, search_bottom;
    };
    const Case table[] = {
        // The top of layer 6 (5) is the first below 5.5: layer 5.
        {"inside layer 5", 5.5, 2, 9, 0.0, 5, 5.5, 2, 9},
        // On a layer top the outlet belongs to the layer below it.
        {"on the top of layer 6", 5.0, 2, 9, 0.0, 6, 5.0, 2, 9},
        // Tops lowered 0.5 to the face: 4.8 lies in layer 5 there, in layer 6 at the centre.
        {"face shift", 4.8, 2, 9, 0.5, 5, 4.8, 2, 9},
        // Above the top of the surface layer: to the surface, in layer 2.
        {"above the surface layer", 12.0, 2, 9, 0.0, 2, 9.0, 2, 9},
        // At or below the floor (1): the top of the bottom layer (2), in layer 9.
        {"at the floor", 1.0, 2, 9, 0.0, 9, 2.0, 2, 9},
        {"below the floor", -3.0, 2, 9, 0.0, 9, 2.0, 2, 9},
        // Limits: top max(4, 2) held at the outlet layer, bottom max(3, 7).
        {"limits", 5.5, 4, 7, 0.0, 5, 5.5, 4, 7},
        {"top limit below the outlet", 5.5, 7, 9, 0.0, 5, 5.5, 5, 9},
        // Outlet layer 7 below bottom limit 5: the surface layer at the
        // surface, the search widened up to it from the top limit 4.
        {"below the bottom limit", 3.5, 4, 5, 0.0, 2, 9.0, 2, 5},
        // A bottom limit above the surface layer still searches one layer down.
        {"bottom limit in the surface layer", 8.5, 2, 2, 0.0, 2, 8.5, 2, 3},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        Column col;
        col.c.shift = c.shift;
        col.c.e0 = c.e0;
        col.c.top_limit = c.top_limit;
        col.c.bottom_limit = c.bottom_limit;
        const zv::WithdrawalOutlet o = col.outlet();
        EXPECT_EQ(o.ko, c.ko);
        EXPECT_DOUBLE_EQ(o.e, c.e);
        EXPECT_EQ(o.search_top, c.search_top);
        EXPECT_EQ(o.search_bottom, c.search_bottom);
    }
}

// A uniform column draws over the whole search range (N = 1e-20 makes the
// zone unbounded) and weighs the layers by area alone: the surface layer by
// the surface area 50, layer k by its area k: 50 + 3 + ... + 9 = 92. The
// other layers of the weight vector are left alone.
TEST(WithdrawalZoneSearch, UniformColumnWeighsByArea) {
    for (bool lateral : {false, true}) {
        SCOPED_TRACE(lateral);
        Column col;
        col.c.e0 = 5.5;
        col.c.lateral = lateral;
        for (std::int32_t k = 1; k <= kNL; ++k) {
            col.area(k) = k;
            col.weight(k) = -7.0;
        }
        const zv::WithdrawalZone z = col.zone(50.0);
        EXPECT_EQ(z.top, 2);
        EXPECT_EQ(z.bottom, 9);
        EXPECT_EQ(z.total_weight, 92.0);
        EXPECT_EQ(col.weight(2), 50.0);
        for (std::int32_t k = 3; k <= 9; ++k) EXPECT_EQ(col.weight(k), k) << k;
        EXPECT_EQ(col.weight(1), -7.0);
        EXPECT_EQ(col.weight(10), -7.0);
    }
}

TEST(WithdrawalZoneSearch, NoAreaSharesEvenly) {
    Column col;
    col.c.e0 = 5.5;
    col.c.top_limit = 4;
    col.c.bottom_limit = 7;
    for (std::int32_t k = 1; k <= kNL; ++k) col.area(k) = 0.0;
    const zv::WithdrawalZone z = col.zone(0.0);
    EXPECT_EQ(z.top, 4);
    EXPECT_EQ(z.bottom, 7);
    EXPECT_EQ(z.total_weight, 1.0);
    for (std::int32_t k = 4; k <= 7; ++k) EXPECT_EQ(col.weight(k), 0.25) << k;
}

// Three active layers (2..4, tops 9, 8, 7, floor 6), densities 1000, 1001
// and 1003, outlet at 7.5 in layer 3, 1 m^3/s; r = (7.5 - 7) / (9 - 7) =
// 0.25, so the sink factor is 1.
//   up:   dz = 1.5, N = sqrt(1 / (1.5 x 1001) x 9.81) = 0.0808299
//   down: dz = 0.5, N = sqrt(2 / (0.5 x 1001) x 9.81) = 0.1979919
struct HandCase {
    const char* what;
    bool point, lateral;
    double width, q, raise;
    std::int32_t top, bottom;
    double w2, w4;  // weights of layers 2 and 4 per unit area (layer 3 has 1)
};

class WithdrawalZoneByHand : public ::testing::TestWithParam<HandCase> {};

TEST_P(WithdrawalZoneByHand, ZoneAndWeights) {
    const HandCase& c = GetParam();
    Column col(c.raise);
    col.rho(2) = 1000.0;
    col.rho(3) = 1001.0;
    col.rho(4) = 1003.0;
    col.rho(5) = 1003.0;
    col.c.kb = 4;
    col.c.floor_level = 6.0;
    col.c.bottom_limit = 4;
    col.c.e0 = 7.5;
    col.c.q = c.q;
    col.c.point_sink = c.point;
    col.c.width = c.width;
    col.c.lateral = c.lateral;
    col.area(3) = 10.0;
    col.area(4) = 30.0;
    const zv::WithdrawalZone z = col.zone(40.0);
    EXPECT_EQ(z.top, c.top);
    EXPECT_EQ(z.bottom, c.bottom);
    EXPECT_NEAR(col.weight(2), 40.0 * c.w2, 1e-12);
    EXPECT_NEAR(col.weight(3), 10.0, 1e-12);
    EXPECT_NEAR(col.weight(4), 30.0 * c.w4, 1e-12);
    EXPECT_NEAR(z.total_weight, 40.0 * c.w2 + 10.0 + 30.0 * c.w4, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    WithdrawalZoneSearch, WithdrawalZoneByHand,
    ::testing::Values(
        // Point sink: h up = (1 / 0.0808299)^0.333333 = 2.312823 > 1.5 and
        // h down = (1 / 0.1979919)^0.333333 = 1.715737 > 0.5: the zone runs to
        // the limits. It reaches the surface: Dt = 1 x 2.312823 / 1.5 =
        // 1.541882; below, 7.5 - 1.715737 <= 6: Db = 2 x 1.715737 / 1.5 =
        // 2.287649. D = 2.287649: layer 2 weighs 1 - (1/D)^2 = 0.808917,
        // layer 4 1 - (2/D)^2 = 0.235669.
        HandCase{"point_sink", true, true, 0.0, 1.0, 0.0, 2, 4, 0.8089173292491355, 0.23566931699654214},
        // Line sink 10 m wide: h up = sqrt(2 / (0.0808299 x 10)) = 1.573001 >
        // 1.5, h down = sqrt(2 / (0.1979919 x 10)) = 1.005058 > 0.5. Dt =
        // 1.573001 / 1.5 = 1.048668; 7.5 - 1.005058 > 6: Db = |1001 - 1003| =
        // 2. D = 2: 1 - 1/4 and 1 - 4/4.
        HandCase{"line_sink", false, false, 10.0, 1.0, 0.0, 2, 4, 0.75, 0.0},
        // A small flow stops at the first layer each way (h = 0.231 <= 1.5,
        // 0.172 <= 0.5): Dt = |1001 - 1000| = 1, Db = 2, D = 2.
        HandCase{"small_flow", true, true, 0.0, 0.001, 0.0, 2, 4, 0.75, 0.0},
        // The column 0.5 m higher at the centre, lowered 0.5 to the face: the
        // same search, but the bottom test compares with the centre bottom of
        // layer 4 (6.5): 7.5 - 1.005058 <= 6.5, so Db = 2 x 1.005058 / (7.5 - 6)
        // = 1.340078 = D: 1 - (1/D)^2 = 0.443148, |1 - (2/D)^2| = 1.227409.
        HandCase{"line_sink_at_the_face", false, false, 10.0, 1.0, 0.5, 2, 4, 0.4431477334128946,
                 1.2274090663484216}),
    [](const auto& info) { return std::string(info.param.what); });

// The sink factor 2 of an outlet in the top or bottom tenth of the range
// from the top of the lowest search layer (2) to the surface. Outlet at 2.5
// in layer 8 under a density step of 0.001 at the top of layer 8; layer 7 is
// 1.5 m above it, N = sqrt(0.001 / (1.5 x 1000.001) x 9.81), and the flow
// N x 1.3^3 reaches 1.3 m with factor 1 (the zone ends at layer 7) and
// 1.3 x 2^(1/3) = 1.638 m with factor 2. Then layer 6, 2.5 m up, with
// N x sqrt(1.5 / 2.5): (2 x 1.3^3 / 0.7746)^(1/3) = 1.783 <= 2.5 ends it.
// Only the surface changes between the cases, and with it r.
TEST(WithdrawalZoneSearch, SinkFactorNearTheEnds) {
    struct Case {
        const char* what;
        double surface;  // r = 0.5 / (surface - 2)
        std::int32_t top;
    };
    const Case table[] = {
        {"bottom tenth, r = 0.071", 9.0, 6},
        {"r = 0.2", 4.5, 7},
        {"r = 0.1 exactly", 7.0, 7},
        {"top tenth, r = 0.95", 2.0 + 0.5 / 0.95, 6},
    };
    const double n = std::sqrt(0.001 / (1.5 * 1000.001) * 9.81);
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        Column col;
        for (std::int32_t k = 8; k <= kNL; ++k) col.rho(k) = 1000.001;
        col.c.e0 = 2.5;
        col.c.q = n * 1.3 * 1.3 * 1.3;
        col.c.surface = c.surface;
        col.c.lateral = true;
        ASSERT_EQ(col.outlet().ko, 8);
        EXPECT_EQ(col.zone(20.0).top, c.top);
    }
}

}  // namespace
