// Sun position, clear-sky short-wave radiation and segment shading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "heat_transport/surface_heat.h"
#include "model_fixture.h"

namespace {

using zv::Model;

constexpr double kDegree = 3.141592653589793 / 180.0;

// One waterbody, one branch, three segments of three layers; segment 2 is
// the one shaded: surface at elevation 100 in layer 2, 20 m wide, a flat
// horizon and no vegetation until a test puts some on a bank.
std::unique_ptr<Model> build() {
    auto m = zv::test::allocated_model({.NWBODY = 1, .NBRANCH = 1, .NSEGMENT = 3, .NLAYER = 3,
                                        .NTRIBUTARY = 1, .NWITHDRAWAL = 1, .NDATEMAX = 1});

    m->run.CUR_WB = 1;
    m->run.CUR_BR = 1;
    m->run.I = 2;
    m->run.KT = 2;
    m->grid.LATITUDE(1) = 45.0;
    m->grid.LONGITUDE(1) = 90.0;
    m->grid.BR_SLOPE_ANGLE(1) = 0.0;
    m->bnd.CLOUD(1) = 0.0;
    m->opt.SRO_GIVEN(1) = false;
    for (std::int32_t i = 1; i <= 3; ++i) {
        m->grid.SEG_ORIENTATION(i) = 0.5 * zv::PI;  // axis pointing east
        m->grid.SEG_SURFACE_LAYER(i) = 2;
        for (std::int32_t k = 1; k <= 3; ++k) {
            m->grid.CELL_WIDTH(k, i) = 20.0;
            m->grid.LAYER_ELEVATION(k, i) = 101.0 - k;  // top of layer 2 at 99
        }
        m->hyd.Z(i) = -1.0;  // surface 1 m above the top of layer 2
        m->heat.TREE_TOP_LEFT(i) = 0.0;
        m->heat.TREE_TOP_RIGHT(i) = 0.0;
        m->heat.WINDOW_START_DAY(i) = 0.0;
        m->heat.WINDOW_END_DAY(i) = 0.0;
        for (std::int32_t j = 1; j <= zv::NTOPO_ANGLES; ++j) m->heat.TOPO_ANGLE(i, j) = 0.0;
    }
    m->cal.DAY_COUNT = 80;
    return m;
}

// Sun azimuth clockwise from north, by the spherical triangle of the
// observer, the pole and the sun (atan2 form).
double azimuth(double lat_deg, double decl, double hour_angle) {
    const double phi = lat_deg * kDegree;
    const double az = std::atan2(std::sin(hour_angle), std::cos(hour_angle) * std::sin(phi) -
                                                           std::tan(decl) * std::cos(phi));
    return az + 3.141592653589793;
}

struct SunCase {
    const char* what;
    double day, latitude, longitude, cloud;
    double altitude;  // degrees, worked by hand from the series of the sun position
    double sron;      // W/m^2
};

TEST(ShortWave, SunAltitudeAndRadiationMatchHandCalculations) {
    const SunCase table[] = {
        {"equinox noon, 45 N", 80.5, 45.0, 90.0, 0.0, 44.90421551051613, 617.2596269373611},
        {"equinox noon, overcast", 80.5, 45.0, 90.0, 10.0, 44.90421551051613, 216.04086942807635},
        {"summer solstice noon, 35 N", 172.5, 35.0, 75.0, 0.0, 78.44800496902499, 914.0440250062053},
        {"fifth year: a day added", 1541.5, 45.0, 90.0, 0.0, 45.69795773207015, 628.2217935836654},
        {"winter evening", 355.75, 40.0, 0.0, 5.0, -15.296848102078489, 0.0},
        {"equinox midnight", 80.0, 45.0, 90.0, 0.0, -45.03600350440131, 0.0},
    };
    for (const SunCase& c : table) {
        SCOPED_TRACE(c.what);
        auto m = build();
        m->grid.LATITUDE(1) = c.latitude;
        m->grid.LONGITUDE(1) = c.longitude;
        m->bnd.CLOUD(1) = c.cloud;
        m->bnd.SRON(1) = -1.0;
        double day = c.day;
        zv::SHORT_WAVE_RADIATION(*m, day);
        EXPECT_NEAR(m->heat.SUN_ALTITUDE(1), c.altitude, 1e-9);
        EXPECT_NEAR(m->bnd.SRON(1), c.sron, 1e-8);
        EXPECT_EQ(day, c.day);
    }
}

TEST(ShortWave, SunPositionAgreesWithAstronomy) {
    auto m = build();
    double day = 80.5;  // March 21, noon on the standard meridian 90 W
    zv::SHORT_WAVE_RADIATION(*m, day);
    const zv::HeatExchange& h = m->heat;
    // Equinox: declination near 0, noon altitude near 90 - latitude, and the
    // hour angle of noon shifted only by the equation of time.
    EXPECT_NEAR(h.SUN_DECLINATION(1) / kDegree, 0.0, 0.5);
    EXPECT_NEAR(h.SUN_ALTITUDE(1), 45.0, 0.5);
    EXPECT_NEAR(h.EQUATION_OF_TIME * 60.0, -7.4, 0.5);  // minutes, late March
    EXPECT_NEAR(h.SUN_HOUR_ANGLE(1), (12.0 + h.EQUATION_OF_TIME) * 0.261799 - 3.141588, 1e-12);

    struct Solstice {
        double day, declination_deg;
    };
    for (const Solstice& s : {Solstice{172.5, 23.44}, Solstice{355.5, -23.44}}) {
        SCOPED_TRACE(s.day);
        day = s.day;
        zv::SHORT_WAVE_RADIATION(*m, day);
        EXPECT_NEAR(h.SUN_DECLINATION(1) / kDegree, s.declination_deg, 0.1);
        EXPECT_NEAR(h.SUN_ALTITUDE(1), 90.0 - 45.0 + s.declination_deg, 0.6);
    }

    // Six hours before noon at the equinox the sun is near the horizon, in
    // the east: a morning hour angle is negative.
    day = 80.25;
    zv::SHORT_WAVE_RADIATION(*m, day);
    EXPECT_NEAR(h.SUN_ALTITUDE(1), 0.0, 2.5);
    EXPECT_LT(h.SUN_HOUR_ANGLE(1), 0.0);
}

TEST(ShortWave, CloudCoverScalesTheClearSkyValue) {
    auto m = build();
    double day = 172.5;
    zv::SHORT_WAVE_RADIATION(*m, day);
    const double clear = m->bnd.SRON(1);
    m->bnd.CLOUD(1) = 10.0;
    zv::SHORT_WAVE_RADIATION(*m, day);
    EXPECT_NEAR(m->bnd.SRON(1) / clear, 8.4 / 24.0, 1e-12);
    m->bnd.CLOUD(1) = 5.0;
    zv::SHORT_WAVE_RADIATION(*m, day);
    EXPECT_NEAR(m->bnd.SRON(1) / clear, (24.0 - 3.9) / 24.0, 1e-12);
}

// Sets the sun of waterbody 1 directly: altitude in degrees, declination and
// hour angle in radians.
void set_sun(Model& m, double altitude, double decl, double hour_angle) {
    m.heat.SUN_ALTITUDE(1) = altitude;
    m.heat.SUN_DECLINATION(1) = decl;
    m.heat.SUN_HOUR_ANGLE(1) = hour_angle;
}

double shade_of_segment(Model& m) {
    zv::SEGMENT_SHADING(m);
    return m.heat.SHADE(2);
}

TEST(ShortWave, ShadeOfSunAndHorizon) {
    auto m = build();
    // Below the horizon: dark.
    set_sun(*m, -0.01, 0.0, 1.0);
    EXPECT_EQ(shade_of_segment(*m), 0.0);

    // An altitude of exactly 0 is not below the horizon, but no higher than
    // a flat horizon: the terrain leaves a tenth.
    set_sun(*m, 0.0, 0.0, -1.5);
    EXPECT_NEAR(shade_of_segment(*m), 0.1, 1e-15);

    // Above a flat horizon with no vegetation: fully open.
    double day = 80.5;
    zv::SHORT_WAVE_RADIATION(*m, day);
    EXPECT_EQ(shade_of_segment(*m), 1.0);

    // Horizon angles of 1 rad (57 degrees) all round hide a 45-degree sun.
    for (std::int32_t j = 1; j <= zv::NTOPO_ANGLES; ++j) m->heat.TOPO_ANGLE(2, j) = 1.0;
    EXPECT_NEAR(shade_of_segment(*m), 0.1, 1e-15);
}

TEST(ShortWave, HorizonSectorBetween340And360Degrees) {
    // A sun 30 degrees up at azimuth 350 degrees, on the equator: its
    // declination follows from cos(azimuth) = sin(decl) / cos(altitude).
    const double a = 30.0 * 0.0174532925239284;
    const double decl = std::asin(std::cos(10.0 * kDegree) * std::cos(a));
    struct Case {
        double angle_18, angle_1;  // horizon angles at 340 and at 0 degrees
        double shade;
    };
    const Case table[] = {
        {0.2, 1.0, 0.1},  // horizon 0.6 rad at 350 degrees: above the sun
        {1.0, 0.0, 1.0},  // horizon 0.5 rad: below the sun
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.angle_18);
        auto m = build();
        m->grid.LATITUDE(1) = 0.0;
        set_sun(*m, 30.0, decl, 0.5);  // afternoon: azimuth past 180 degrees
        m->heat.TOPO_ANGLE(2, 18) = c.angle_18;
        m->heat.TOPO_ANGLE(2, 1) = c.angle_1;
        m->heat.TOPO_ANGLE(2, 17) = 5.0;  // sectors the sun is not in
        m->heat.TOPO_ANGLE(2, 2) = 5.0;
        EXPECT_NEAR(shade_of_segment(*m), c.shade, 1e-12);
        EXPECT_NEAR(m->heat_exchange.HORIZON_ANGLE, (c.angle_18 + c.angle_1) / 2.0, 1e-5);
        EXPECT_NEAR(m->heat.TOPO_DIRECTION(18), 340.0 * kDegree, 1e-9);
    }
}

struct TreeCase {
    const char* what;
    double top_left, distance_left, top_right, distance_right;
    double orientation;
    double shade;  // < 0: worked out from the shadow geometry in the test
};

TEST(ShortWave, VegetationShadowOnTheWater) {
    // Equinox noon at 45 N: the sun stands in the south, 45 degrees up. The
    // water surface is at 100 m, 20 m wide; the bank density is 0.8.
    const double partial = -1.0;
    const TreeCase table[] = {
        {"left bank faces the sun of an eastward axis; tall trees at the edge", 140.0, 10.0, 0.0,
         0.0, 0.5 * zv::PI, 0.2},
        {"tree tops below the water surface", 99.0, 10.0, 0.0, 0.0, 0.5 * zv::PI, 1.0},
        {"shadow ends before the water's edge", 104.0, 20.0, 0.0, 0.0, 0.5 * zv::PI, 1.0},
        {"shadow covers part of the surface", 112.0, 15.0, 0.0, 0.0, 0.5 * zv::PI, partial},
        {"westward axis: the right bank faces the sun", 140.0, 10.0, 0.0, 0.0, 1.5 * zv::PI, 1.0},
        {"westward axis, tall trees on the right", 0.0, 0.0, 140.0, 10.0, 1.5 * zv::PI, 0.2},
        {"eastward axis, trees only on the right", 0.0, 0.0, 140.0, 10.0, 0.5 * zv::PI, 1.0},
    };
    for (const TreeCase& c : table) {
        SCOPED_TRACE(c.what);
        auto m = build();
        double day = 80.5;
        zv::SHORT_WAVE_RADIATION(*m, day);
        zv::HeatExchange& h = m->heat;
        h.TREE_TOP_LEFT(2) = c.top_left;
        h.TREE_DISTANCE_LEFT(2) = c.distance_left;
        h.TREE_TOP_RIGHT(2) = c.top_right;
        h.TREE_DISTANCE_RIGHT(2) = c.distance_right;
        h.DENSITY_LEFT_OTHER(2) = 0.8;
        h.DENSITY_RIGHT_OTHER(2) = 0.8;
        h.DENSITY_LEFT_WINDOW(2) = 0.3;
        h.DENSITY_RIGHT_WINDOW(2) = 0.3;
        m->grid.SEG_ORIENTATION(2) = c.orientation;

        double expected = c.shade;
        if (c.shade == partial) {
            const double alt = h.SUN_ALTITUDE(1) * kDegree;
            const double az = azimuth(45.0, h.SUN_DECLINATION(1), h.SUN_HOUR_ANGLE(1));
            const double across = std::abs(std::sin(c.orientation - az));
            const double shadow = 12.0 / std::tan(alt) * across - 5.0;  // beyond the edge
            ASSERT_GT(shadow, 0.0);
            ASSERT_LT(shadow, 20.0);
            expected = 1.0 - 0.8 * shadow / 20.0;
        }
        EXPECT_NEAR(shade_of_segment(*m), expected, 1e-4);
    }
}

TEST(ShortWave, SunAlongTheAxisCastsNoShadow) {
    auto m = build();
    // A sun due south (its azimuth clamps to exactly PI) over an axis
    // pointing due south: no bank faces it.
    set_sun(*m, 30.0, -0.5, -1e-9);
    m->grid.SEG_ORIENTATION(2) = std::acos(-1.0);
    m->heat.TREE_TOP_LEFT(2) = m->heat.TREE_TOP_RIGHT(2) = 150.0;
    m->heat.TREE_DISTANCE_LEFT(2) = m->heat.TREE_DISTANCE_RIGHT(2) = 10.0;
    m->heat.DENSITY_LEFT_OTHER(2) = m->heat.DENSITY_RIGHT_OTHER(2) = 1.0;
    EXPECT_EQ(shade_of_segment(*m), 1.0);
}

TEST(ShortWave, DatedWindowSelectsTheDensity) {
    struct Case {
        std::int32_t day_count;
        double shade;
    };
    // Window (100, 200]: start excluded, end included.
    const Case table[] = {{100, 0.2}, {101, 0.7}, {200, 0.7}, {201, 0.2}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.day_count);
        auto m = build();
        double day = 80.5;
        zv::SHORT_WAVE_RADIATION(*m, day);
        zv::HeatExchange& h = m->heat;
        h.TREE_TOP_LEFT(2) = 140.0;
        h.TREE_DISTANCE_LEFT(2) = 10.0;
        h.DENSITY_LEFT_OTHER(2) = 0.8;
        h.DENSITY_LEFT_WINDOW(2) = 0.3;
        h.WINDOW_START_DAY(2) = 100.0;
        h.WINDOW_END_DAY(2) = 200.0;
        m->cal.DAY_COUNT = c.day_count;
        EXPECT_NEAR(shade_of_segment(*m), c.shade, 1e-12);
    }
}

TEST(ShortWave, ShadingComputesTheSunWhenTheRadiationIsGiven) {
    auto reference = build();
    double day = 172.5;
    zv::SHORT_WAVE_RADIATION(*reference, day);

    auto m = build();
    m->opt.SRO_GIVEN(1) = true;
    m->run.JDAY = 172.5;
    m->bnd.SRON(1) = 123.0;
    zv::SEGMENT_SHADING(*m);
    EXPECT_EQ(m->heat.SUN_ALTITUDE(1), reference->heat.SUN_ALTITUDE(1));
    EXPECT_EQ(m->heat.SUN_HOUR_ANGLE(1), reference->heat.SUN_HOUR_ANGLE(1));
    EXPECT_EQ(m->bnd.SRON(1), 123.0);
    EXPECT_EQ(m->heat.SHADE(2), 1.0);
}

}  // namespace
