// Surface heat flux terms and the equilibrium temperature of a segment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "driver/core/fatal.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "heat_transport/surface_heat.h"
#include "model_fixture.h"

namespace {

using zv::Model;

struct Weather {
    double tair, tdew, wind, sron;
    double a, b, c;  // wind function a + b W^c, W/m^2 per mm Hg, W at 2 m in m/s
};

// One waterbody and three segments; segment 2 is the one exchanging heat,
// unshaded, open to the wind, wind measured at 2 m, given wind function.
std::unique_ptr<Model> build(const Weather& w) {
    auto m = zv::test::allocated_model({.NWBODY = 1, .NBRANCH = 1, .NSEGMENT = 3, .NLAYER = 3,
                                        .NTRIBUTARY = 1, .NWITHDRAWAL = 1, .NDATEMAX = 1});

    m->run.CUR_WB = 1;
    m->run.I = 2;
    m->bnd.TAIR(1) = w.tair;
    m->bnd.TDEW(1) = w.tdew;
    m->bnd.WIND_SPEED(1) = w.wind;
    m->bnd.SRON(1) = w.sron;
    m->bnd.WIND_SHELTER(2) = 1.0;
    m->heat.SHADE(2) = 1.0;
    m->heat.WIND_HEIGHT(1) = 2.0;
    m->heat.WIND_FN_A(1) = w.a;
    m->heat.WIND_FN_B(1) = w.b;
    m->heat.WIND_FN_C(1) = w.c;
    m->opt.WIND_FUNCTION_ON(1) = false;
    return m;
}

struct Fluxes {
    double evaporation, conduction, back;
};

Fluxes fluxes_at(Model& m, double ts) {
    zv::SURFACE_FLUX_TERMS(m, ts);
    return {m.heat.EVAPORATION_FLUX(2), m.heat.CONDUCTION_FLUX(2), m.heat.BACK_RADIATION(2)};
}

// Saturation vapour pressure over water (over ice below 0) from the
// published tables, mm Hg.
TEST(HeatFlux, VapourPressureMatchesTables) {
    struct Case {
        double t, pressure;
    };
    const Case table[] = {{-10.0, 1.950}, {10.0, 9.209}, {20.0, 17.535}, {30.0, 31.824}};
    constexpr double kTriplePoint = 4.579;  // mm Hg at 0 deg C
    // A wind function of exactly 1 makes the evaporation es - ea.
    auto m = build({.tair = 0.0, .tdew = 0.0, .wind = 0.0, .sron = 0.0, .a = 1.0, .b = 0.0, .c = 1.0});
    for (const Case& c : table) {
        SCOPED_TRACE(c.t);
        const Fluxes f = fluxes_at(*m, c.t);
        EXPECT_NEAR(f.evaporation + kTriplePoint, c.pressure, 0.01 * c.pressure);
    }
    // Surface at the dew point: no evaporation; at the air temperature: no conduction.
    m->bnd.TDEW(1) = 12.0;
    m->bnd.TAIR(1) = 12.0;
    const Fluxes f = fluxes_at(*m, 12.0);
    EXPECT_EQ(f.evaporation, 0.0);
    EXPECT_EQ(f.conduction, 0.0);
}

TEST(HeatFlux, BackRadiationOfTheSurface) {
    auto m = build({.tair = 0.0, .tdew = 0.0, .wind = 0.0, .sron = 0.0, .a = 1.0, .b = 0.0, .c = 1.0});
    // Emissivity 0.97 times the Stefan-Boltzmann constant.
    for (double ts : {0.0, 20.0, 35.0}) {
        SCOPED_TRACE(ts);
        const double kelvin = ts + 273.15;
        const double expected = 0.97 * 5.670e-8 * std::pow(kelvin, 4);
        EXPECT_NEAR(fluxes_at(*m, ts).back, expected, 0.003 * expected);
    }
}

TEST(HeatFlux, WindFunctionAndWindHeight) {
    struct Case {
        const char* what;
        double wind, height, shelter, a, b, c;
        double f;  // expected wind function, W/m^2 per mm Hg
    };
    // ln(2/0.003)/ln(10/0.003) = 0.80159 moves a 10 m wind to 2 m.
    const Case table[] = {
        {"2 m: no change", 4.0, 2.0, 1.0, 9.2, 0.46, 2.0, 9.2 + 0.46 * 16.0},
        {"10 m wind", 4.0, 10.0, 1.0, 9.2, 0.46, 2.0, 9.2 + 0.46 * std::pow(4.0 * 0.8015912, 2)},
        {"sheltered away", 4.0, 10.0, 0.0, 9.2, 0.46, 2.0, 9.2},
        {"half sheltered, linear", 6.0, 2.0, 0.5, 3.0, 2.0, 1.0, 3.0 + 2.0 * 3.0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        auto m = build({.tair = 10.0, .tdew = 5.0, .wind = c.wind, .sron = 0.0, .a = c.a, .b = c.b, .c = c.c});
        m->heat.WIND_HEIGHT(1) = c.height;
        m->bnd.WIND_SHELTER(2) = c.shelter;
        const Fluxes f = fluxes_at(*m, 20.0);
        EXPECT_NEAR(f.conduction, 0.47 * 10.0 * c.f, 1e-6 * c.f);
        // Evaporation and conduction share the wind function: their ratio
        // is the Bowen ratio of the surface.
        EXPECT_NEAR(f.evaporation / f.conduction, (17.534166349744158 - 6.5409) / 4.7, 1e-3);
    }
}

TEST(HeatFlux, BuiltInWindFunction) {
    struct Case {
        const char* what;
        double tair, wind;
        double f;  // worked by hand
    };
    const Case table[] = {
        // Virtual-temperature difference of 11.654 K drives free convection.
        {"calm, warm water", 10.0, 0.0, 3.59 * std::pow(11.653970880860697, 0.3333)},
        // Water colder than the air: the difference gives way to 0.0084 W^3.
        {"windy, cold water", 40.0, 3.0, 3.59 * std::pow(0.0084 * 27.0, 0.3333) + 4.26 * 3.0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        auto m = build({.tair = c.tair, .tdew = 5.0, .wind = c.wind, .sron = 0.0, .a = 0.0, .b = 0.0, .c = 1.0});
        m->opt.WIND_FUNCTION_ON(1) = true;
        const Fluxes f = fluxes_at(*m, 20.0);
        EXPECT_NEAR(f.conduction, 0.47 * (20.0 - c.tair) * c.f, 1e-9 * std::abs(c.f) * 20.0);
    }
}

TEST(HeatFlux, WindHeightAtTheRoughnessLengthIsFatal) {
    auto m = build({.tair = 10.0, .tdew = 5.0, .wind = 3.0, .sron = 0.0, .a = 9.2, .b = 0.46, .c = 2.0});
    m->heat.WIND_HEIGHT(1) = 0.003;
    double ts = 15.0;
    EXPECT_THROW(zv::SURFACE_FLUX_TERMS(*m, ts), zv::FatalError);
    EXPECT_THROW(zv::EQUILIBRIUM_TEMPERATURE(*m), zv::FatalError);
}

// The surface heat budget in the English units of the equilibrium form,
// BTU/ft^2/day, for a surface at e_f deg F: short-wave and atmospheric
// radiation in, linearised back radiation, conduction and evaporation out.
// With its slope (BTU/ft^2/day per deg F, vapour-pressure slope held).
struct EnglishBudget {
    double net, slope;
};

EnglishBudget english_budget(const Weather& w, double shade, double e_f) {
    constexpr double to_english = 7.60796;  // W/m^2 -> BTU/ft^2/day
    const double td = 1.8 * w.tdew + 32.0;
    const double ta = 1.8 * w.tair + 32.0;
    const double fw = to_english * (w.a + w.b * std::pow(w.wind, w.c));
    const double tm = (td + e_f) / 2.0;
    const double beta = 0.000204 * tm * tm - 0.0085 * tm + 0.255;  // mm Hg per deg F
    const double incoming = w.sron * shade * to_english + 3.1872e-08 * std::pow(ta + 459.67, 4);
    const double outgoing = 1801.0 + 15.7 * e_f + fw * (0.26 * (e_f - ta) + beta * (e_f - td));
    return {incoming - outgoing, 15.7 + fw * (0.26 + beta)};
}

// Net flux of the term-by-term form into a surface at ts deg C, W/m^2, with
// the atmospheric long-wave radiation of a clear sky.
double si_net(Model& m, const Weather& w, double ts) {
    const Fluxes f = fluxes_at(m, ts);
    const double long_wave = 5.1507e-13 * std::pow(w.tair + 273.15, 6);
    return w.sron * m.heat.SHADE(2) + long_wave - f.back - f.evaporation - f.conduction;
}

TEST(HeatFlux, EquilibriumTemperatureBalancesTheBudget) {
    struct Case {
        const char* what;
        Weather w;
        double shade;
        double bracket;  // deg C either side of ET holding the zero of the term-by-term form
    };
    const Case table[] = {
        {"summer day", {25.0, 15.0, 3.0, 600.0, 9.2, 0.46, 2.0}, 1.0, 3.0},
        {"shaded summer day", {25.0, 15.0, 3.0, 600.0, 9.2, 0.46, 2.0}, 0.4, 3.0},
        {"cool spring day", {5.0, 0.0, 2.0, 100.0, 9.2, 0.46, 2.0}, 1.0, 3.0},
        {"windy night", {15.0, 10.0, 5.0, 0.0, 9.2, 0.46, 2.0}, 1.0, 3.0},
        {"frosty night", {-8.0, -12.0, 1.0, 0.0, 9.2, 0.46, 2.0}, 1.0, 8.0},
        {"linear wind function", {20.0, 12.0, 4.0, 300.0, 5.0, 1.5, 1.0}, 1.0, 3.0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        auto m = build(c.w);
        m->heat.SHADE(2) = c.shade;
        zv::EQUILIBRIUM_TEMPERATURE(*m);
        const double et = m->heat.ET(2);
        const double et_f = 1.8 * et + 32.0;
        const EnglishBudget b = english_budget(c.w, c.shade, et_f);
        // Converged to 0.05 deg F: the budget is within 0.05 deg F of its slope.
        EXPECT_LE(std::abs(b.net), 0.05 * b.slope * 1.01);
        // The exchange coefficient is that slope in W/m^2 per deg C, over RHO_CP.
        const double slope_si = b.slope / 7.60796 * 1.8;
        EXPECT_NEAR(m->heat.CSHE(2) * zv::RHO_CP, slope_si, 2e-3 * slope_si);
        // The term-by-term form, with its own radiation laws, puts its zero
        // within a few degrees of the equilibrium temperature; further off
        // in the frost, far from where the back radiation is linearised.
        EXPECT_GT(si_net(*m, c.w, et - c.bracket), 0.0);
        EXPECT_LT(si_net(*m, c.w, et + c.bracket), 0.0);
    }
}

TEST(HeatFlux, EquilibriumAtTheDewPointStopsAtOnce) {
    // Air at the dew point and just the short-wave radiation that balances
    // the budget of a surface at the dew point: the first estimate stands.
    for (double tdew : {4.0, 18.0}) {
        SCOPED_TRACE(tdew);
        Weather w{tdew, tdew, 3.0, 0.0, 9.2, 0.46, 2.0};
        const double td_f = 1.8 * tdew + 32.0;
        w.sron = -english_budget(w, 1.0, td_f).net / 7.60796;
        ASSERT_GT(w.sron, 0.0);
        auto m = build(w);
        zv::EQUILIBRIUM_TEMPERATURE(*m);
        EXPECT_NEAR(m->heat.ET(2), tdew, 1e-9);
        const double slope_si = english_budget(w, 1.0, td_f).slope / 7.60796 * 1.8;
        EXPECT_NEAR(m->heat.CSHE(2) * zv::RHO_CP, slope_si, 2e-3 * slope_si);
    }
}

TEST(HeatFlux, UnsettledIterationEndsAfterTenUpdates) {
    // Strong sun on a light linear wind: the estimates swing about 149.3 F
    // and close in slowly; the tenth, 148.797 F, is the answer.
    auto m = build({30.0, 20.0, 1.0, 900.0, 0.0, 4.6, 1.0});
    zv::EQUILIBRIUM_TEMPERATURE(*m);
    EXPECT_NEAR(m->heat.ET(2), (148.79716735270551 - 32.0) / 1.8, 1e-9);
    EXPECT_TRUE(std::isfinite(m->heat.CSHE(2)));
}

TEST(HeatFlux, WindFunctionExponentsConvertConsistently) {
    // b W^c with a given wind equals the constant function a = b W^c: the
    // English b-term factor must convert both alike, whatever the exponent.
    for (double c : {1.0, 2.0, 1.5, 0.5}) {
        SCOPED_TRACE(c);
        const double wind = 3.0, b = 0.8;
        auto with_b = build({22.0, 14.0, wind, 400.0, 0.0, b, c});
        auto as_a = build({22.0, 14.0, wind, 400.0, b * std::pow(wind, c), 0.0, 1.0});
        zv::EQUILIBRIUM_TEMPERATURE(*with_b);
        zv::EQUILIBRIUM_TEMPERATURE(*as_a);
        EXPECT_NEAR(with_b->heat.ET(2), as_a->heat.ET(2), 0.02);
        EXPECT_NEAR(with_b->heat.CSHE(2) / as_a->heat.CSHE(2), 1.0, 2e-4);
        EXPECT_GT(with_b->heat_exchange.WIND_FN_FACTOR, 0.0);
    }
}

}  // namespace
