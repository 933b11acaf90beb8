// The formulas of the surface heat exchange taken one by one, against values
// worked by hand from the formulas they state (intermediate values in the
// comments) and against the physics they stand for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "driver/core/array.h"
#include "driver/state/model_constants.h"
#include "heat_transport/surface_heat_terms.h"

namespace {

constexpr double kDegree = 3.141592653589793 / 180.0;

TEST(SurfaceHeatTerms, SunPositionByHand) {
    struct Case {
        const char* what;
        double day, latitude, longitude;
        double equation_of_time, hour_angle, declination, altitude;
    };
    const Case table[] = {
        // D = 80, noon; 90 W is a standard meridian: H = (12 + EoT) x 0.261799 - 3.141588.
        {"equinox noon on the meridian", 80.5, 45.0, 90.0, -0.12337258116517384, -0.03229881837646165,
         -0.0011505915019218434, 44.90421551051613},
        // Y = INT(1541.5 / 365) = 4, D = 4/4 + INT(1541.5 - 1460) = 82.
        {"fifth year: a day added", 1541.5, 45.0, 90.0, -0.11318308478048335, -0.029631218412446092,
         0.012626481942221471, 45.69795773207015},
        // West of the meridian at 97.3: INT(-97.3/15) = -6, offset -97.3 + 90 = -7.3 h/15;
        // 6 in the morning, D = 172.
        {"negative longitude, early morning", 172.25, 35.0, -97.3, -0.023373544830519764, -1.704322081034175,
         0.4093154203297194, 7.367218090455481},
        // Southern summer evening: D = 355, 18 h, declination near -23.4 degrees.
        {"southern evening", 355.75, -33.9, 151.2, 0.04529322528704627, 1.6035956515588832,
         -0.4087541980461318, 11.344546294722555},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        const zv::SunPosition s = zv::sun_position(c.day, c.latitude, c.longitude);
        EXPECT_NEAR(s.equation_of_time, c.equation_of_time, 1e-13);
        EXPECT_NEAR(s.hour_angle, c.hour_angle, 1e-13);
        EXPECT_NEAR(s.declination, c.declination, 1e-13);
        EXPECT_NEAR(s.altitude, c.altitude, 1e-11);
    }
    // The declination series reaches the tilt of the earth's axis at the
    // solstices.
    EXPECT_NEAR(zv::sun_position(172.5, 0.0, 0.0).declination / kDegree, 23.44, 0.1);
    EXPECT_NEAR(zv::sun_position(355.5, 0.0, 0.0).declination / kDegree, -23.44, 0.1);
}

TEST(SurfaceHeatTerms, ShortWaveRadiationByHand) {
    // A = 30: 2.044 x 30 + 0.1296 x 900 - 0.001941 x 27000 + 7.591e-6 x 810000 = 131.70171.
    const double clear_30 = 131.70171;
    EXPECT_NEAR(zv::short_wave_radiation(30.0, 0.0), clear_30 * 24.0 * 0.123516, 1e-9);
    // Overcast: 24 - 0.156 x 100 = 8.4.
    EXPECT_NEAR(zv::short_wave_radiation(30.0, 10.0), clear_30 * 8.4 * 0.123516, 1e-9);
    // A = 60, C = 4: (122.64 + 466.56 - 419.256 + 98.37936) x (24 - 2.496) x 0.123516.
    EXPECT_NEAR(zv::short_wave_radiation(60.0, 4.0), 268.32336 * 21.504 * 0.123516, 1e-9);
    // At and below the horizon: none, whatever the polynomial would give.
    EXPECT_EQ(zv::short_wave_radiation(0.0, 0.0), 0.0);
    EXPECT_EQ(zv::short_wave_radiation(-12.0, 3.0), 0.0);
}

TEST(SurfaceHeatTerms, SunAzimuthQuarters) {
    struct Case {
        const char* what;
        double latitude, declination, hour_angle, altitude;
        double azimuth;
    };
    const double half_pi = 0.5 * zv::PI;
    const Case table[] = {
        // On the equator at an equinox the sun rises due east and sets due west.
        {"sunrise on the equator", 0.0, 0.0, -half_pi, 0.0, half_pi},
        {"sunset on the equator", 0.0, 0.0, half_pi, 0.0, 1.5 * zv::PI},
        // 45 N, declination 0.2, H = -/+0.5, a = 0.8: cos phi sin 0.2 - sin phi
        // cos 0.2 cos 0.5 = -0.467685, over cos 0.8 = 0.696707: acos(-0.671279)
        // = 2.3067296; the afternoon mirrors it to 2 PI - that.
        {"northern morning", 45.0, 0.2, -0.5, 0.8, 2.3067295982088227},
        {"northern afternoon", 45.0, 0.2, 0.5, 0.8, 3.9764557089711774},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(zv::sun_azimuth(c.latitude, c.declination, c.hour_angle, c.altitude), c.azimuth, 1e-9);
    }
    // Just before noon at 45 N with the sun on the equator: -0.707097 over
    // cos 45 degrees, acos(-0.999987) = 3.136462, a little east of south. An
    // altitude a degree too high for that place carries the cosine past -1
    // (-1.0178): held there, due south.
    EXPECT_NEAR(zv::sun_azimuth(45.0, 0.0, -1e-9, 45.0 * kDegree), 3.1364616667519254, 1e-9);
    EXPECT_EQ(zv::sun_azimuth(45.0, 0.0, -1e-9, 46.0 * kDegree), std::acos(-1.0));
}

TEST(SurfaceHeatTerms, HorizonAngleInterpolatesBetweenSectors) {
    zv::Array<double, 2> topo;
    topo.allocate(2, zv::NTOPO_ANGLES);
    zv::Array<double, 1> direction;
    direction.allocate(zv::NTOPO_ANGLES);
    for (std::int32_t j = 0; j < zv::NTOPO_ANGLES; ++j) direction(j + 1) = zv::topo_direction(j);
    EXPECT_EQ(direction(1), 0.0);
    EXPECT_NEAR(direction(10), zv::PI, 1e-12);
    EXPECT_NEAR(direction(18), 340.0 * kDegree, 1e-9);

    // Segment 2 has horizon angle 0.01 k in direction k; segment 1 is flat.
    for (std::int32_t k = 1; k <= zv::NTOPO_ANGLES; ++k) topo(2, k) = 0.01 * k;
    struct Case {
        const char* what;
        double az_degrees, angle;
    };
    const Case table[] = {
        {"half way from 20 to 40 degrees", 30.0, 0.025},
        {"a quarter way from 200 to 220 degrees", 205.0, 0.1125},
        // 340 to 360 degrees: from the 18th angle (0.18) back to the first (0.01).
        {"across north", 350.0, 0.095},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(zv::horizon_angle(topo, 2, direction, c.az_degrees * kDegree, -1.0), c.angle, 1e-9);
        EXPECT_EQ(zv::horizon_angle(topo, 1, direction, c.az_degrees * kDegree, -1.0), 0.0);
    }
    // The end of a sector belongs to it: 20 degrees ends the first sector.
    EXPECT_NEAR(zv::horizon_angle(topo, 2, direction, direction(2), -1.0), 0.02, 1e-12);
    // Due north itself lies in no sector: the previous angle stands.
    EXPECT_EQ(zv::horizon_angle(topo, 2, direction, 0.0, 0.42), 0.42);
}

TEST(SurfaceHeatTerms, BankFacingTheSun) {
    struct Case {
        const char* what;
        double orientation, az;
        char bank;  // 'x': the previous bank stays
    };
    const double pi = zv::PI;
    const Case table[] = {
        // Axis pointing east: the left bank is the south bank.
        {"eastward axis, sun in the south", 0.5 * pi, pi, 'L'},
        {"eastward axis, sun in the north-east", 0.5 * pi, 0.25 * pi, 'R'},
        {"eastward axis, sun in the north-west", 0.5 * pi, 1.75 * pi, 'R'},
        {"eastward axis, end of the left range", 0.5 * pi, 1.5 * pi, 'L'},
        // Axis pointing west: the right bank is the south bank.
        {"westward axis, sun in the south", 1.5 * pi, pi, 'R'},
        {"westward axis, sun just east of north", 1.5 * pi, 0.1, 'L'},
        {"westward axis, sun due north", 1.5 * pi, 0.0, 'L'},
        // Orientations outside (0, 2 PI] select no bank.
        {"orientation 0", 0.0, pi, 'x'},
        {"orientation past 2 PI", 7.0, pi, 'x'},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        for (char previous : {'L', 'R', ' '}) {
            const char expected = c.bank == 'x' ? previous : c.bank;
            EXPECT_EQ(zv::facing_bank(previous, c.orientation, c.az), expected) << previous;
        }
    }
    // Along the axis, either way, the comparison being exact.
    const double o = 2.0;
    EXPECT_TRUE(zv::sun_along_axis(o, o));
    EXPECT_TRUE(zv::sun_along_axis(o, o + pi));
    EXPECT_TRUE(zv::sun_along_axis(o, o - pi));
    EXPECT_FALSE(zv::sun_along_axis(o, o + 0.5 * pi));
    EXPECT_FALSE(zv::sun_along_axis(o, std::nextafter(o, 10.0)));
}

TEST(SurfaceHeatTerms, DatedWindowAndWaterSurface) {
    EXPECT_FALSE(zv::in_dated_window(100.0, 200.0, 100.0));
    EXPECT_TRUE(zv::in_dated_window(100.0, 200.0, 101.0));
    EXPECT_TRUE(zv::in_dated_window(100.0, 200.0, 200.0));
    EXPECT_FALSE(zv::in_dated_window(100.0, 200.0, 201.0));
    // Flat bottom: the surface is the layer top less Z; on a slope of angle
    // atan(0.75) (cosine 0.8) a depression of -1 raises it by 0.8.
    EXPECT_EQ(zv::water_surface_elevation(99.0, 0.0, -1.0), 100.0);
    EXPECT_NEAR(zv::water_surface_elevation(99.0, std::atan(0.75), -1.0), 99.8, 1e-14);
}

TEST(SurfaceHeatTerms, VegetationShadowByHand) {
    struct Case {
        const char* what;
        zv::BankVegetation bank;
        double width, az, altitude;
        double reduction;
    };
    // Water surface at 100 m; axis pointing east.
    const double orientation = 0.5 * zv::PI;
    const double south = zv::PI;
    const double sun45 = 0.25 * zv::PI;
    const Case table[] = {
        // Height 40, shadow 40 m beyond trees at the edge: all of the 20 m width.
        {"tall trees at the edge", {140.0, 10.0, 0.8}, 20.0, south, sun45, 0.8},
        // Height 12, shadow 12 m, 5 m of it on land: 7 of 20 m shaded.
        {"part of the width", {112.0, 15.0, 0.8}, 20.0, south, sun45, 0.8 * 7.0 / 20.0},
        // Height 4, 10 m from the edge: the shadow ends on land.
        {"shadow ends before the water", {104.0, 20.0, 0.8}, 20.0, south, sun45, 0.0},
        {"tops below the surface", {99.0, 10.0, 0.8}, 20.0, south, sun45, 0.0},
        {"tops at the surface", {100.0, 10.0, 0.8}, 20.0, south, sun45, 0.0},
        {"no surface width", {140.0, 10.0, 0.8}, 0.0, south, sun45, 0.0},
        {"sun along the axis", {140.0, 10.0, 0.8}, 20.0, orientation, sun45, 0.0},
        {"sun on the horizontal line", {101.0, 50.0, 0.6}, 20.0, south, 0.0, 0.6},
        // Sun 30 degrees off the axis' normal (sn = 0.5), tan a = 0.5: height
        // 10, shadow 20 m long, 10 m across, 2 m of it to the edge: 8 of 20 m.
        {"oblique sun", {110.0, 12.0, 0.8}, 20.0, orientation + zv::PI / 6.0, std::atan(0.5), 0.8 * 8.0 / 20.0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(zv::vegetation_shadow(c.bank, 100.0, c.width, orientation, c.az, c.altitude), c.reduction,
                    1e-12);
    }
    EXPECT_NEAR(zv::shade_factor(zv::kTerrainShadeReduction), 0.1, 1e-15);
    EXPECT_EQ(zv::shade_factor(0.0), 1.0);
    EXPECT_EQ(zv::shade_factor(1.2), 0.0);
}

TEST(SurfaceHeatTerms, WindAtTwoMetres) {
    // ln(2 / 0.003) = 6.502290170873972: a 2 m wind is left as it is.
    EXPECT_NEAR(zv::wind_profile_log(2.0), std::log(2.0 / 0.003), 1e-14);
    EXPECT_NEAR(zv::wind_at_2m(4.0, 1.0, zv::wind_profile_log(2.0)), 4.0, 1e-14);
    // 10 m: 4 x 6.50229 / ln(3333.33) = 4 x 6.50229 / 8.11173 = 3.20636.
    EXPECT_NEAR(zv::wind_at_2m(4.0, 1.0, zv::wind_profile_log(10.0)), 3.206364959029667, 1e-12);
    EXPECT_NEAR(zv::wind_at_2m(4.0, 0.5, zv::wind_profile_log(10.0)), 0.5 * 3.206364959029667, 1e-12);
    EXPECT_EQ(zv::wind_at_2m(4.0, 0.0, zv::wind_profile_log(10.0)), 0.0);
    // At the roughness height the profile has no length.
    EXPECT_FALSE(zv::wind_profile_log(0.003) > 0.0);
    EXPECT_FALSE(zv::wind_profile_log(0.001) > 0.0);
}

TEST(SurfaceHeatTerms, VapourPressureByHand) {
    struct Case {
        double t, pressure;
    };
    const Case table[] = {
        // 7.5 x 20 / 257.3 = 0.582977; x 2.3026 + 1.52178834 = 2.864151; exp: 17.534166.
        {20.0, 17.534166349744158},
        {5.0, 6.541420967021001},
        // 0 uses the ice form, which at 0 is exp(1.52178834) like the water form.
        {0.0, 4.580409204061748},
        // 9.5 x -10 / 255.5 = -0.371820; x 2.3026 + 1.52178834 = 0.665636; exp: 1.945727.
        {-10.0, 1.9457270232875334},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(zv::vapour_pressure(c.t), c.pressure, 1e-12 * c.pressure);
    }
    // The two forms meet at 0: no step in the pressure across freezing.
    EXPECT_NEAR(zv::vapour_pressure(1e-9), zv::vapour_pressure(0.0), 1e-9);
}

TEST(SurfaceHeatTerms, FluxTermsByHand) {
    struct Case {
        const char* what;
        double ts, tair, tdew, u2;
        zv::WindFunction f;
        double wind_function;  // f worked by hand, W/m^2 per mm Hg
    };
    // es(20) = 17.534166, ea(5) = 6.541421, es(10) = 9.208346.
    const Case table[] = {
        // 9.2 + 0.46 x 3^2.
        {"given function", 20.0, 10.0, 5.0, 3.0, {false, 9.2, 0.46, 2.0}, 13.34},
        // dv = 293 / (1 - 0.00049737 x 17.534) - 283 / (1 - 0.00049737 x 6.5414)
        //    = 295.5777 - 283.9237 = 11.6540 against 0.0084 x 27 = 0.2268;
        // f = 3.59 x 11.654^0.3333 + 4.26 x 3 = 8.13861 + 12.78.
        {"built-in, warm water", 20.0, 10.0, 5.0, 3.0, {true, 0.0, 0.0, 0.0}, 20.91860946175446},
        // Water colder than the air: dv < 0 gives way to 0.0084 x 2^3 = 0.0672;
        // f = 3.59 x 0.0672^0.3333 + 8.52 = 1.45968 + 8.52.
        {"built-in, cold water", 10.0, 30.0, 5.0, 2.0, {true, 0.0, 0.0, 0.0}, 9.979676537353932},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        const zv::SurfaceFluxes x = zv::surface_flux_terms(c.ts, c.tair, c.tdew, c.u2, c.f);
        const double es = zv::vapour_pressure(c.ts), ea = zv::vapour_pressure(c.tdew);
        EXPECT_NEAR(x.evaporation, (es - ea) * c.wind_function, 1e-12 * std::abs(x.evaporation));
        EXPECT_NEAR(x.conduction, 0.47 * (c.ts - c.tair) * c.wind_function, 1e-12 * std::abs(x.conduction));
        // 5.51e-8 x (ts + 273.15)^4.
        EXPECT_NEAR(x.back_radiation, 5.51e-8 * std::pow(c.ts + 273.15, 4), 1e-12 * x.back_radiation);
    }
    // 5.51e-8 x 293.15^4 = 406.922 W/m^2, close to 0.97 sigma T^4 = 406.18.
    EXPECT_NEAR(zv::surface_flux_terms(20.0, 0.0, 0.0, 0.0, {}).back_radiation, 406.9220211472823, 1e-9);
}

TEST(SurfaceHeatTerms, EnglishWindFactor) {
    EXPECT_EQ(zv::english_wind_factor(1.0), 3.401062);
    EXPECT_EQ(zv::english_wind_factor(2.0), 1.520411);
    // The general conversion 7.60796 / 2.23694^c, and the two fixed factors
    // are that conversion to six figures.
    EXPECT_NEAR(zv::english_wind_factor(1.5), 2.273980401636193, 1e-12);
    EXPECT_NEAR(zv::english_wind_factor(0.0), 7.60796, 1e-15);
    EXPECT_NEAR(zv::english_wind_factor(1.0) / (7.60796 / 2.23694), 1.0, 4e-6);
    EXPECT_NEAR(zv::english_wind_factor(2.0) / (7.60796 / (2.23694 * 2.23694)), 1.0, 4e-6);
}

TEST(SurfaceHeatTerms, EquilibriumExchangeByHand) {
    // Td = 50 F, Ta = 68 F, Rs = 400 x 7.60796 = 3043.184, Wm = 2 x 2.23714
    // = 4.47428 mph, fw = 7.60796 x 9.2 + 1.520411 x 0.46 x 4.47428^2
    // = 69.99323 + 14.00120 = 83.99443, Rn = 3043.184 + 3.1872e-8 x
    // 527.67^4 - 1801 = 3713.1054. Estimates from 50 F: 100.248, 82.553,
    // 88.216, 86.316, 86.945, 86.736, 86.805, then 86.782 within 0.05 of
    // 86.805: E = 86.8052846 F = 30.4473803 C; K = 90.2935639 there.
    const zv::WindFunction f{false, 9.2, 0.46, 2.0};
    const zv::EquilibriumExchange x = zv::equilibrium_exchange(20.0, 10.0, 400.0, 1.0, 2.0, f, 1.520411);
    EXPECT_NEAR(x.temperature, 30.44738031641163, 1e-11);
    EXPECT_NEAR(x.coefficient, 90.29356386023143 * 0.23659 / zv::RHO_CP, 1e-18);

    // The radiation enters as sron x shade only; the built-in switch of the
    // wind function does not apply to this form.
    const zv::EquilibriumExchange half = zv::equilibrium_exchange(20.0, 10.0, 800.0, 0.5, 2.0, f, 1.520411);
    EXPECT_EQ(half.temperature, x.temperature);
    zv::WindFunction built_in = f;
    built_in.built_in = true;
    EXPECT_EQ(zv::equilibrium_exchange(20.0, 10.0, 400.0, 1.0, 2.0, built_in, 1.520411).temperature,
              x.temperature);

    // Strong sun on a light linear wind: the estimates swing and close in
    // slowly; the tenth, 148.797 F = 64.887 C, is kept.
    const zv::EquilibriumExchange slow =
        zv::equilibrium_exchange(30.0, 20.0, 900.0, 1.0, 1.0, {false, 0.0, 4.6, 1.0}, 3.401062);
    EXPECT_NEAR(slow.temperature, 64.88731519594751, 1e-11);
    EXPECT_NEAR(slow.coefficient, 85.37282620373904 * 0.23659 / zv::RHO_CP, 1e-18);
}

}  // namespace
