// Oxygen saturation against the published table of saturation at standard
// pressure, and the reaeration equations worked out by hand at one point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "kinetics/oxygen.h"
#include "model_fixture.h"

namespace {

using zv::FaceFlow;
using zv::OXYGEN_SATURATION;
using zv::ReaerationUserCoefficients;

constexpr double kPerDay = 1.0 / 86400.0;

// ---------------------------------------------------------------- saturation

struct SaturationCase {
    double t;           // deg C
    double chlorinity;  // g/kg; salinity = 1.80655 x chlorinity
    double published;   // g/m^3 at 760 mm Hg
};

// Dissolved-oxygen saturation in water exposed to moist air at 760 mm Hg
// (standard water-analysis tables, Benson and Krause): fresh water, and sea
// water of chlorinity 5 to 25 g/kg.
constexpr SaturationCase kSaturationTable[] = {
    {0.0, 0.0, 14.621},  {5.0, 0.0, 12.770},  {10.0, 0.0, 11.288}, {15.0, 0.0, 10.084},
    {20.0, 0.0, 9.092},  {25.0, 0.0, 8.263},  {30.0, 0.0, 7.559},  {35.0, 0.0, 6.950},
    {40.0, 0.0, 6.412},  {0.0, 5.0, 13.728},  {0.0, 10.0, 12.888}, {0.0, 15.0, 12.097},
    {0.0, 20.0, 11.355}, {0.0, 25.0, 10.657}, {20.0, 20.0, 7.347},
};

TEST(OxygenSaturation, ReproducesThePublishedTable) {
    for (const SaturationCase& c : kSaturationTable) {
        const double s = 1.80655 * c.chlorinity;
        EXPECT_NEAR(OXYGEN_SATURATION(c.t, s, 1.0, true), c.published, 0.015)
            << c.t << " deg C, chlorinity " << c.chlorinity;
    }
}

TEST(OxygenSaturation, FreshWaterIgnoresSalinity) {
    for (double t : {0.0, 12.5, 30.0}) {
        EXPECT_EQ(OXYGEN_SATURATION(t, 35.0, 1.0, false), OXYGEN_SATURATION(t, 0.0, 1.0, false));
        EXPECT_DOUBLE_EQ(OXYGEN_SATURATION(t, 0.0, 1.0, true), OXYGEN_SATURATION(t, 0.0, 1.0, false));
    }
}

TEST(OxygenSaturation, FallsWithTemperatureSalinityAndAltitude) {
    double last = OXYGEN_SATURATION(0.0, 10.0, 1.0, true);
    for (double t = 1.0; t <= 40.0; t += 1.0) {
        const double now = OXYGEN_SATURATION(t, 10.0, 1.0, true);
        EXPECT_LT(now, last) << t;
        last = now;
    }
    EXPECT_LT(OXYGEN_SATURATION(15.0, 30.0, 1.0, true), OXYGEN_SATURATION(15.0, 10.0, 1.0, true));
    // Lower barometric pressure (a factor below 1) scales the whole value.
    EXPECT_NEAR(OXYGEN_SATURATION(20.0, 0.0, 0.9, false), 0.9 * 9.092, 0.015);
    EXPECT_NEAR(OXYGEN_SATURATION(0.0, 1.80655 * 20.0, 0.85, true), 0.85 * 11.355, 0.015);
    // A zero pressure factor gives no oxygen, in salt water too.
    EXPECT_EQ(OXYGEN_SATURATION(10.0, 30.0, 0.0, true), 0.0);
}

// ----------------------------------------------------- reaeration equations

// The point of the river cases: V = 1 ft/s, H = 5 ft (Hm = 1.524019 m),
// Q = 2 m^3/s, S = 0.001, B = 20 m; user equation A = 2, B = 0.5, C = -1.5,
// D = 0.1. Rates per day times Hm give m/day.
constexpr FaceFlow kRiver{5.0, 1.0, 2.0, 0.001, 20.0};
constexpr ReaerationUserCoefficients kUser{2.0, 0.5, -1.5, 0.1};
constexpr double kHm = 1.5240185320653499;

struct EquationCase {
    int equation;
    double m_per_day;
};

TEST(OxygenReaeration, RiverEquationsByHand) {
    constexpr EquationCase cases[] = {
        {0, 1.159177639535891 * kHm},   // H > 2, V <= 1.8: 12.96 x 1 / 5^1.5
        {1, 1.159177639535891 * kHm},   // 12.96 / 11.18034
        {2, 0.7833512516736455 * kHm},  // 11.57 / 5^1.673 = 11.57 / 14.76988
        {3, 4.6464 * kHm},              // 5280 x 1 x 0.001 x 0.88 (35.5 x 2 >= 10)
        {4, 1.101952180016984 * kHm},   // 21.64 / 5^1.85 = 21.64 / 19.63785
        // 24.88 (1 + (0.176 / 2.236068)^0.5) (0.161)^0.25 = 24.88 x 1.280553 x 0.633443
        {5, 20.18153360455181 * kHm},
        {6, 0.8936829790644348 * kHm},  // 7.6 / 5^1.33 = 7.6 / 8.504135
        // 596 (3.048037e-4)^0.528 x 2^-0.136 = 596 x 0.0138307 x 0.910143
        {7, 7.548642693440446 * kHm},
        // 142 (3.048037e-4)^0.333 x 1.524019^-0.66 x 20^-0.243
        {8, 3.5038316629212987 * kHm},
        // 2 x 0.304804^0.5 x 1.524019^-1.5 x 0.001^0.1
        {9, 0.2941404452154245 * kHm},
        // (4.99 + 44.91 x 0.0787086^0.25) x 0.161^0.25
        {10, 18.22890152685894 * kHm},
    };
    for (const EquationCase& c : cases) {
        const auto v = zv::river_reaeration(c.equation, kRiver, kUser);
        ASSERT_TRUE(v.has_value()) << c.equation;
        EXPECT_NEAR(*v, c.m_per_day, 1e-9 * c.m_per_day) << "river equation " << c.equation;
    }
}

TEST(OxygenReaeration, RiverEquationsSwitchWithFlow) {
    FaceFlow small = kRiver;
    small.flow = -0.2;  // the sign of the flow does not matter
    // Equation 3: 35.5 x 0.2 < 10 takes the factor 1.8.
    EXPECT_NEAR(*zv::river_reaeration(3, small, kUser), 5280.0 * 0.001 * 1.8 * kHm, 1e-9);
    // 517 (3.048037e-4)^0.524 x 0.2^-0.242 x Hm.
    EXPECT_NEAR(*zv::river_reaeration(7, small, kUser), 16.720841876245874, 1e-9);
    // 88 (3.048037e-4)^0.313 x Hm^-0.353 x Hm.
    EXPECT_NEAR(*zv::river_reaeration(8, small, kUser), 9.170134359286976, 1e-9);
    FaceFlow still = kRiver;
    still.flow = 0.0;
    EXPECT_EQ(*zv::river_reaeration(7, still, kUser), 0.0);
}

TEST(OxygenReaeration, RiverChoiceFollowsDepthAndVelocity) {
    struct Choice {
        double depth_ft, velocity_fps;
        int same_as;
    };
    // Exactly 2 ft takes the shallow formula; exactly 1.8 ft/s the slow one;
    // deeper and faster water the last one.
    constexpr Choice cases[] = {
        {2.0, 3.0, 4}, {1.0, 0.5, 4}, {3.0, 1.8, 1}, {8.0, 1.0, 1}, {3.0, 2.0, 2}, {10.0, 4.0, 2},
    };
    for (const Choice& c : cases) {
        FaceFlow f = kRiver;
        f.depth_ft = c.depth_ft;
        f.velocity_fps = c.velocity_fps;
        EXPECT_EQ(*zv::river_reaeration(0, f, kUser), *zv::river_reaeration(c.same_as, f, kUser))
            << c.depth_ft << " ft, " << c.velocity_fps << " ft/s";
    }
}

TEST(OxygenReaeration, LakeEquationsByHand) {
    // W = 6 m/s; equation 14 with A = 0.5, B = 0.1, C = 1.5.
    constexpr ReaerationUserCoefficients user{0.5, 0.1, 1.5, 0.0};
    constexpr EquationCase cases[] = {
        {1, 5.184},  {2, 2.052},  {3, 1.2204285327461533}, {4, 1.8622799416567535},
        {5, 0.000176256 / (0.0002 - 6e-05 * 2.449489742783178)},
        {6, 2.3},    {7, 0.9972}, {8, 5.248},  {9, 0.809542503932274}, {10, 0.9936},
        {11, 1.5552}, {12, 1.914}, {13, 5.58}, {14, 0.5 + 0.1 * 14.696938456699067},
    };
    for (const EquationCase& c : cases) {
        const auto v = zv::lake_reaeration(c.equation, 6.0, user);
        ASSERT_TRUE(v.has_value()) << c.equation;
        EXPECT_NEAR(*v, c.m_per_day, 1e-12 * c.m_per_day + 1e-12) << "lake equation " << c.equation;
    }
    // Light winds take the other branch: W = 3 m/s.
    EXPECT_NEAR(*zv::lake_reaeration(2, 3.0, user), 0.6, 1e-12);
    EXPECT_NEAR(*zv::lake_reaeration(7, 3.0, user), 0.362 * std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(*zv::lake_reaeration(9, 3.0, user), 0.3116814738310727, 1e-12);
    EXPECT_EQ(*zv::lake_reaeration(13, 1.6, user), 0.398);
    // Equation 5 stops growing at 11 m/s.
    EXPECT_EQ(*zv::lake_reaeration(5, 11.0, user), *zv::lake_reaeration(5, 25.0, user));
    EXPECT_GT(*zv::lake_reaeration(5, 11.0, user), *zv::lake_reaeration(5, 10.0, user));
}

TEST(OxygenReaeration, EstuaryEquationsByHand) {
    EXPECT_NEAR(*zv::estuary_reaeration(0, kRiver, 6.0), 1.159177639535891 * kHm, 1e-12);
    // Lake equation 3 at 6 m/s plus 3.93 x (0.304804 / 1.524019)^0.5.
    EXPECT_NEAR(*zv::estuary_reaeration(1, kRiver, 6.0), 2.9779779630609884, 1e-12);
}

TEST(OxygenReaeration, UnknownEquationsGiveNoValue) {
    EXPECT_FALSE(zv::river_reaeration(-1, kRiver, kUser).has_value());
    EXPECT_FALSE(zv::river_reaeration(11, kRiver, kUser).has_value());
    EXPECT_FALSE(zv::lake_reaeration(0, 5.0, kUser).has_value());
    EXPECT_FALSE(zv::lake_reaeration(15, 5.0, kUser).has_value());
    EXPECT_FALSE(zv::estuary_reaeration(2, kRiver, 5.0).has_value());
    EXPECT_EQ(zv::reaeration_type(zv::Text<8>("   RIVER")), zv::ReaerationType::River);
    EXPECT_EQ(zv::reaeration_type(zv::Text<8>("    LAKE")), zv::ReaerationType::Lake);
    EXPECT_EQ(zv::reaeration_type(zv::Text<8>(" ESTUARY")), zv::ReaerationType::Estuary);
    // Compared in all eight characters: left-justified words do not match.
    EXPECT_EQ(zv::reaeration_type(zv::Text<8>("RIVER")), zv::ReaerationType::Unknown);
    EXPECT_EQ(zv::reaeration_type(zv::Text<8>("    lake")), zv::ReaerationType::Unknown);
}

TEST(OxygenReaeration, LowerLimitThenTemperature) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double m_per_day, t, per_second;
    };
    const Case cases[] = {
        {0.0, 20.0, 0.6 * kPerDay},
        {0.3, 20.0, 0.6 * kPerDay},
        {0.6, 20.0, 0.6 * kPerDay},
        {nan, 20.0, 0.6 * kPerDay},
        {std::numeric_limits<double>::infinity(), 20.0, 0.6 * kPerDay},
        {-std::numeric_limits<double>::infinity(), 25.0, 0.6 * 1.125899906842624 * kPerDay},
        {2.0, 20.0, 2.0 * kPerDay},
        {2.0, 25.0, 2.0 * 1.125899906842624 * kPerDay},  // 1.024^5
        {0.1, 25.0, 0.6 * 1.125899906842624 * kPerDay},  // raised before the correction
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(zv::reaeration_per_second(c.m_per_day, c.t), c.per_second, 1e-18)
            << c.m_per_day << " m/day at " << c.t;
    }
}

TEST(OxygenReaeration, SurfaceRateTowardsSaturation) {
    // (9 - 7) x 1e-5 m/s x 12 m / 600 m^2 = 4e-7 g/m^3/s; supersaturation loses.
    EXPECT_NEAR(zv::surface_reaeration_rate(9.0, 7.0, 1e-5, 12.0, 600.0), 4e-7, 1e-20);
    EXPECT_LT(zv::surface_reaeration_rate(9.0, 11.0, 1e-5, 12.0, 600.0), 0.0);
}

// -------------------------------------------------------- the model service

std::unique_ptr<zv::Model> face_model() {
    auto m = zv::test::allocated_model({.NWBODY = 1, .NBRANCH = 1, .NSEGMENT = 4, .NLAYER = 5, .NDATEMAX = 1});
    zv::Model& s = *m;
    s.run.CUR_WB = 1;
    s.run.CUR_BR = 1;
    s.run.I = 2;
    s.run.KT = 2;
    s.grid.BOTTOM_LAYER_MIN(2) = 3;
    s.grid.SEG_SURFACE_LAYER(2) = 2;
    // Flow area 30 + 20 = 50 m^2 over a face 10 m wide: 5 m deep (16.404 ft);
    // 25 m^3/s through it: 0.5 m/s (1.6404 ft/s). The face areas of the
    // surface layer and below the shallower bottom do not count.
    s.grid.BHRKT1(2) = 30.0;
    s.grid.BHR(2, 2) = 999.0;
    s.grid.BHR(3, 2) = 20.0;
    s.grid.BHR(4, 2) = 999.0;
    s.grid.FACE_WIDTH(2, 2) = 10.0;
    s.grid.CELL_WIDTH(2, 2) = 12.0;
    s.grid.BR_SLOPE(1) = 0.0005;
    s.hyd.QC(2) = -25.0;
    s.hyd.WIND_10M(2) = 6.0;
    s.heat.T2(2, 2) = 25.0;
    return m;
}

struct ServiceCase {
    const char* what;
    const char* type;
    int equation;
    double per_second;
};

class OxygenReaerationService : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(OxygenReaerationService, SetsTheCurrentSegment) {
    const ServiceCase& c = GetParam();
    auto m = face_model();
    m->kin.REAER_TYPE(1) = zv::Text<8>(c.type);
    m->kin.REAER_EQUATION(1) = c.equation;
    m->con.REAERATION(2) = 123.0;  // a value left from before must not matter
    zv::REAERATION_COEFFICIENT(*m);
    EXPECT_NEAR(m->con.REAERATION(2), c.per_second, 1e-15);
    EXPECT_EQ(m->con.REAERATION(1), 0.0);
    EXPECT_EQ(m->con.REAERATION(3), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Oxygen, OxygenReaerationService,
    ::testing::Values(
        // 12.96 x 1.6404^0.5 / 16.404^1.5 = 0.249836 per day, x 5 m = 1.249181
        // m/day, x 1.024^5 / 86400.
        ServiceCase{"river", "   RIVER", 1, 1.6278383883477004e-05},
        // 0.319 x 6 = 1.914 m/day.
        ServiceCase{"lake", "    LAKE", 12, 2.494181043630535e-05},
        // The lower limit 0.6 m/day for words and numbers that name no equation.
        ServiceCase{"unknown_word", "   OCEAN", 1, 7.818749353073777e-06},
        ServiceCase{"lake_equation_0", "    LAKE", 0, 7.818749353073777e-06},
        ServiceCase{"river_equation_11", "   RIVER", 11, 7.818749353073777e-06}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(OxygenReaerationService, FaceWithoutAreaTakesTheLowerLimit) {
    auto m = face_model();
    m->kin.REAER_TYPE(1) = zv::Text<8>("   RIVER");
    m->kin.REAER_EQUATION(1) = 1;
    m->grid.BHRKT1(2) = 0.0;
    m->grid.BHR(3, 2) = 0.0;
    zv::REAERATION_COEFFICIENT(*m);
    EXPECT_NEAR(m->con.REAERATION(2), 7.818749353073777e-06, 1e-15);

    m = face_model();
    m->kin.REAER_TYPE(1) = zv::Text<8>(" ESTUARY");
    m->kin.REAER_EQUATION(1) = 1;
    m->grid.FACE_WIDTH(2, 2) = 0.0;
    zv::REAERATION_COEFFICIENT(*m);
    EXPECT_NEAR(m->con.REAERATION(2), 7.818749353073777e-06, 1e-15);
    EXPECT_TRUE(std::isfinite(m->con.REAERATION(2)));
}

// Equations that give an infinity take the lower limit as a value that is
// not a number does: river equation 9 with a negative exponent of a zero
// slope or of a zero velocity, and the lake's user equation with a negative
// exponent of a calm wind.
TEST(OxygenReaerationService, InfiniteEquationsTakeTheLowerLimit) {
    struct Case {
        const char* what;
        const char* type;
        int equation;
        double slope, flow, c, d;
    };
    const Case cases[] = {
        {"flat_branch", "   RIVER", 9, 0.0, -25.0, 0.5, -0.5},
        {"still_water", "   RIVER", 9, 0.0005, 0.0, -0.5, 0.0},
        {"calm_lake", "    LAKE", 14, 0.0005, -25.0, -1.0, 0.0},
    };
    for (const Case& c : cases) {
        auto m = face_model();
        m->kin.REAER_TYPE(1) = zv::Text<8>(c.type);
        m->kin.REAER_EQUATION(1) = c.equation;
        m->kin.REAER_COEF_A(1) = 2.0;
        m->kin.REAER_COEF_B(1) = c.equation == 9 ? c.c : 1.0;
        m->kin.REAER_COEF_C(1) = c.equation == 9 ? 0.5 : c.c;
        m->kin.REAER_COEF_D(1) = c.d;
        m->grid.BR_SLOPE(1) = c.slope;
        m->hyd.QC(2) = c.flow;
        m->hyd.WIND_10M(2) = 0.0;
        zv::REAERATION_COEFFICIENT(*m);
        // 0.6 m/day at 25 deg C.
        EXPECT_NEAR(m->con.REAERATION(2), 7.818749353073777e-06, 1e-15) << c.what;
    }
}

}  // namespace
