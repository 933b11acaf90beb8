// The heat pass in running models, on written heat decks stepped in the
// test's own process so that the state of every accepted step can be read
// with all its digits: uniform water fed at its own temperature stays
// uniform, the heat content follows the heat the flows carry, a well-mixed
// basin relaxes to its equilibrium temperature at the rate of its exchange
// coefficient, the short-wave of the sun reaches the water as the clear-sky
// formula and the shading say, and ice forms in cold air, holds the water
// under it at freezing and melts when the air warms.
//
// The reference values are evaluated here, from the formulas of the
// surface heat exchange written again (namespace hand), never read from the
// code under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/step/time_loop.h"
#include "heat_decks.h"
#include "input_file_writers.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

constexpr double kRhoCp = 4186000.0;  // J/m3 per degree, of water
constexpr double kSecondsPerDay = 86400.0;

// --- The formulas, written again -------------------------------------------------

namespace hand {

constexpr double kPi = 3.14159265359;  // the model's value of pi

// Vapour pressure (mm Hg) over water above 0 C, over ice at or below.
double vapour_pressure(double t) {
    const double a = t > 0.0 ? 7.5 : 9.5;
    const double b = t > 0.0 ? 237.3 : 265.5;
    return std::exp(2.3026 * (a * t / (t + b)) + 1.52178834);
}

// Wind at 2 m from a wind measured at `height` m, unsheltered.
double wind_at_2m(double wind, double height) { return wind * std::log(2.0 / 0.003) / std::log(height / 0.003); }

struct Air {
    double air = 10.0, dew = 5.0, u2 = 0.0, cloud = 0.0;
};

// Long-wave radiation of the sky, W/m2.
double long_wave(const Air& a) { return 5.1507e-13 * std::pow(a.air + 273.15, 6) * (1.0 + 0.0017 * a.cloud * a.cloud); }

// Evaporation, conduction and back radiation of a surface at ts (W/m2, out
// of the water), the built-in wind function.
struct Losses {
    double evaporation = 0.0, conduction = 0.0, back = 0.0;
    double total() const { return evaporation + conduction + back; }
};
Losses losses(double ts, const Air& a) {
    const double es = vapour_pressure(ts), ea = vapour_pressure(a.dew);
    const double virtual_gap =
        std::max((ts + 273.0) / (1.0 - 0.378 * es / 760.0) - (a.air + 273.0) / (1.0 - 0.378 * ea / 760.0),
                 0.0084 * a.u2 * a.u2 * a.u2);
    const double f = 3.59 * std::pow(virtual_gap, 0.3333) + 4.26 * a.u2;
    return {(es - ea) * f, 0.47 * (ts - a.air) * f, 5.51e-8 * std::pow(ts + 273.15, 4)};
}

// Net flux into a surface at ts without short-wave.
double net_without_sun(double ts, const Air& a) { return long_wave(a) - losses(ts, a).total(); }

// The surface temperature at which that net flux is 0, by bisection (the
// flux falls as the surface warms).
double balance_temperature(const Air& a) {
    double lo = -30.0, hi = 60.0;
    for (int n = 0; n < 200; ++n) {
        const double mid = 0.5 * (lo + hi);
        (net_without_sun(mid, a) > 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Equilibrium temperature (C) and exchange coefficient (W/m2 per degree) in
// English units: the wind function a + b W^2 (W in mph at 2 m), the budget
// E = Rn/K + (K - 15.7)(0.26 Ta + beta Td) / ((beta + 0.26) K), iterated from
// the dew point while the next estimate moves by more than 0.05 F, ten
// updates at most; the coefficient is the K of the estimate kept.
struct Equilibrium {
    double temperature = 0.0, coefficient = 0.0;
};
Equilibrium equilibrium(const Air& a, double short_wave, double wind_a, double wind_b) {
    const double td = 1.8 * a.dew + 32.0, ta = 1.8 * a.air + 32.0;
    const double mph = a.u2 * 2.23714;
    const double fw = 7.60796 * wind_a + 1.520411 * wind_b * mph * mph;
    const double rn = short_wave * 7.60796 + 3.1872e-08 * std::pow(ta + 459.67, 4) - 1801.0;
    double k = 0.0;
    const auto next = [&](double e) {
        const double tm = 0.5 * (td + e);
        const double beta = 0.000204 * tm * tm - 0.0085 * tm + 0.255;
        k = 15.7 + (beta + 0.26) * fw;
        return rn / k + (k - 15.7) * (0.26 * ta + beta * td) / ((beta + 0.26) * k);
    };
    double e = td;
    double n = next(e);
    for (int updates = 0; std::abs(n - e) > 0.05 && updates < 10; ++updates) {
        e = n;
        n = next(e);
    }
    return {(e - 32.0) / 1.8, k * 0.23659};
}

// Altitude of the sun in degrees on model day `day` at a latitude and an
// east-positive longitude, with the day of the year counted as the model
// counts it and the hour angle reckoned from the standard meridian of the
// longitude's 15-degree zone.
double sun_altitude(double day, double latitude, double longitude) {
    const int years = static_cast<int>(day / 365.0);
    const int d = years / 4 + static_cast<int>(day - 365.0 * years);
    const double hour = 24.0 * (day - std::trunc(day));
    const double eot = 0.17 * std::sin(kPi * (d - 80) / 93.25) - 0.129 * std::sin(kPi * (d - 8) / 177.5);
    const double zone = longitude - 15.0 * std::trunc(longitude / 15.0);
    const double h = (hour + zone * 0.0666667 + eot) * 0.261799 - 3.141588;
    const double g = kPi * (d - 1) / 182.5;
    const double decl = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) - 0.006758 * std::cos(2.0 * g) +
                        0.000907 * std::sin(2.0 * g) - 0.002697 * std::cos(3.0 * g) + 0.00148 * std::sin(3.0 * g);
    const double phi = latitude * 0.0174533;
    return std::asin(std::sin(phi) * std::sin(decl) + std::cos(phi) * std::cos(decl) * std::cos(h)) * 57.2957795;
}

// Clear-sky short-wave (W/m2) under the cloud cover for a sun `alt` degrees up.
double clear_sky(double alt, double cloud) {
    if (alt <= 0.0) return 0.0;
    const double a2 = alt * alt;
    const double poly = 2.044 * alt + 0.1296 * a2 - 0.001941 * a2 * alt + 7.591e-6 * a2 * a2;
    return poly * (24.0 - 0.156 * cloud * cloud) * 0.123516;
}

}  // namespace hand

// --- Running a deck ---------------------------------------------------------------

// Starts the model on the deck in dir and takes every step to the end day:
// before(m) sees the state a step starts from, after(m, dlt) the state it
// ends in and the length of the step.
void run_deck(const TempDir& dir, const std::function<void(const Model&)>& before,
              const std::function<void(const Model&, double)>& after) {
    ScopedCurrentDir here(dir.path());
    auto m = std::make_unique<Model>();
    start_up(*m);
    while (!m->run.RUN_FINISHED) {
        before(*m);
        const double start = m->run.ELAPSED_SEC;
        time_step(*m);
        after(*m, m->run.ELAPSED_SEC - start);
    }
}

// The temperatures of every cell, (k, i) at [(i - 1) nlayer + k - 1].
struct Temperatures {
    int nlayer = 0;
    std::vector<double> t;
    explicit Temperatures(const Model& m) : nlayer(m.dim.NLAYER), t(m.hyd.T_HEAT.begin(), m.hyd.T_HEAT.end()) {}
    double operator()(int k, int i) const { return t[static_cast<std::size_t>((i - 1) * nlayer + k - 1)]; }
};

// Calls f(k, i, v) for every water cell of waterbody `only`, or of every
// waterbody (0), v the volume of the cell: the surface cell's cross-section
// is SURFACE_AREA, which after a step is the one it ended with.
template <class F>
void for_each_cell(const Model& m, F&& f, int only = 0) {
    const Grid& g = m.grid;
    for (int w = 1; w <= m.dim.NWBODY; ++w) {
        if (only != 0 && w != only) continue;
        const int kt = g.KTWB(w);
        for (int b = g.WB_FIRST_BRANCH(w); b <= g.WB_LAST_BRANCH(w); ++b)
            for (int i = g.CUS(b); i <= g.BR_LAST_SEG(b); ++i)
                for (int k = kt; k <= g.BOTTOM_LAYER(i); ++k)
                    f(k, i, g.SEG_LENGTH(i) * (k == kt ? g.SURFACE_AREA(i) : g.CELL_AREA(k, i)));
    }
}

// Heat content (degrees x m3) of waterbody w, or of every waterbody (0).
double heat_content(const Model& m, int w = 0) {
    double h = 0.0;
    for_each_cell(m, [&](int k, int i, double v) { h += m.hyd.T_HEAT(k, i) * v; }, w);
    return h;
}

// Mean temperature of the water, weighted by volume.
double mean_temperature(const Model& m) {
    double h = 0.0, volume = 0.0;
    for_each_cell(m, [&](int k, int i, double v) {
        h += m.hyd.T_HEAT(k, i) * v;
        volume += v;
    });
    return h / volume;
}

// The round-off of a step in the heat content of waterbody w (0: every
// waterbody): some hundred units in the last place of the content, for the
// sums of the content themselves and the rounding of each cell's update.
// The implicit vertical step solves for the change of the step, so this
// holds also where the closure mixes a column by 1000 m2/s and the
// diagonals of its system reach 1e5 (a solve for the field itself rounded
// away up to 1e5 units of it there).
double content_round_off(const Model& m, int w = 0) {
    double s = 0.0;
    for_each_cell(m, [&](int k, int i, double v) { s += std::abs(m.hyd.T_HEAT(k, i)) * v; }, w);
    return 128.0 * std::numeric_limits<double>::epsilon() * s;
}

// The largest diagonal term of the implicit vertical systems of the last
// step: 1 and a little in a stable column, 1e5 and more where the column is
// mixed by convection.
double largest_diagonal(const Model& m) {
    double d = 0.0;
    for_each_cell(m, [&](int k, int i, double) { d = std::max(d, m.transport.TRI_DIAG(k, i)); });
    return d;
}

// A figure for the test's record, with its digits.
std::string figure(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", x);
    return text;
}

// The largest relative error of a run and the day it came on.
struct Worst {
    double error = 0.0, day = 0.0;
    void take(double e, double d) {
        if (!(e <= error)) *this = {e, d};
    }
};

// --- Uniform water stays uniform ------------------------------------------------

// A wind of 8 m/s along the basin: it drives a surface current down the
// basin and a return current below it.
HeatPlan windy(const std::string& transport) {
    HeatPlan h;
    h.transport = transport;
    h.weather = {{.day = 1.0, .air = 10.0, .dew_point = 5.0, .wind = 8.0, .direction = 0.0}};
    return h;
}

// 10 segments of 500 m x 30 m, 6 layers of 1 m; 0.5 m3/s in at the upstream
// end and out through an outlet structure at mid-depth downstream.
FlowPlan through_flow(double days) {
    FlowPlan p;
    p.shape = {.segments = 10, .layers = 6, .segment_length = 500.0, .width = 30.0};
    p.run = {.days = days, .step_max = 60.0, .vector_interval = 0.0};
    p.inflow = {FlowSeries::constant(0.5)};
    OutletStructure o;
    o.flow = FlowSeries::constant(0.5);
    p.outlets = {{o}};
    return p;
}

// The same basin closed downstream, fed by a branch inflow, a tributary at
// segment 3, rain and a distributed tributary, drained by a lateral
// withdrawal at segment 8 and by evaporation.
SourcesPlan sources_basin(double days) {
    SourcesPlan p;
    p.shape = {.segments = 10, .layers = 6, .segment_length = 500.0, .width = 30.0};
    p.run = {.days = days, .step_max = 60.0, .vector_interval = 1.0};
    p.inflow = 0.4;
    p.sources.tributaries = {{.branch = 1, .segment = 3, .placement = " DENSITY", .flow = 0.3}};
    p.sources.withdrawals = {{.branch = 1, .segment = 8, .elevation = 103.0, .flow = 0.8}};
    p.sources.precipitation = 2e-7;
    p.sources.evaporation = true;
    p.sources.distributed_inflow = 0.1;
    return p;
}

struct UniformCase {
    std::string name;
    std::string transport;
    bool sources;
};

class UniformTemperature : public ::testing::TestWithParam<UniformCase> {};

// Water at 10 C everywhere, every inflow at 10 C, heat exchange off and a
// wind that stirs the basin: no cell leaves 10 C by more than the round-off
// of its updates (a few units in the last place of 10, 1e-12 over the
// run), whatever the advection scheme, while the water circulates.
TEST_P(UniformTemperature, StaysUniformWithInflowAtItsTemperatureAndWind) {
    const UniformCase& c = GetParam();
    TempDir dir;
    if (c.sources)
        write_heat_deck(dir.path(), sources_basin(0.5), windy(c.transport));
    else
        write_heat_deck(dir.path(), through_flow(0.5), windy(c.transport));
    double largest = 0.0, fastest = 0.0, day = 0.0;
    int steps = 0;
    run_deck(
        dir, [](const Model&) {},
        [&](const Model& m, double) {
            ++steps;
            for_each_cell(m, [&](int k, int i, double) {
                const double e = std::abs(m.hyd.T_HEAT(k, i) - 10.0);
                if (e > largest) {
                    largest = e;
                    day = m.run.JDAY;
                }
                fastest = std::max(fastest, std::abs(m.hyd.U(k, i)));
            });
        });
    EXPECT_GE(steps, 720);
    EXPECT_LE(largest, 1e-12) << "on day " << day;
    EXPECT_GE(fastest, 0.02) << "the wind drives no circulation";
    RecordProperty("largest_departure", figure(largest));
}

INSTANTIATE_TEST_SUITE_P(HeatDecks, UniformTemperature,
                         ::testing::Values(UniformCase{"UpwindThroughFlow", "UPWIND", false},
                                           UniformCase{"QuickestThroughFlow", "QUICKEST", false},
                                           UniformCase{"UltimateThroughFlow", "ULTIMATE", false},
                                           UniformCase{"UpwindSources", "UPWIND", true},
                                           UniformCase{"UltimateSources", "ULTIMATE", true}),
                         [](const ::testing::TestParamInfo<UniformCase>& p) { return p.param.name; });

// --- The heat budget -----------------------------------------------------------

// What the flows of a step carried (degrees x m3), term by term, from the
// flows of the step and the temperatures it started from.
struct Carried {
    double inflow = 0.0, outflow = 0.0, tributary = 0.0, withdrawal = 0.0, precipitation = 0.0, distributed = 0.0,
           evaporation = 0.0;
    double net() const { return inflow + outflow + tributary + withdrawal + precipitation + distributed + evaporation; }
    double through() const {
        return std::abs(inflow) + std::abs(outflow) + std::abs(tributary) + std::abs(withdrawal) +
               std::abs(precipitation) + std::abs(distributed) + std::abs(evaporation);
    }
    void add(const Carried& c) {
        inflow += c.inflow;
        outflow += c.outflow;
        tributary += c.tributary;
        withdrawal += c.withdrawal;
        precipitation += c.precipitation;
        distributed += c.distributed;
        evaporation += c.evaporation;
    }
};

// The inflows at the temperatures the deck gives them; the outflows at the
// temperatures of the cells they leave at the start of the step (the
// downstream outlet at those of the last segment).
struct BudgetDeck {
    double inflow = 0.0, inflow_t = 0.0;
    double tributary = 0.0, tributary_t = 0.0;
    double precipitation = 0.0, precipitation_t = 0.0;  // m/s over the surface
    double distributed = 0.0, distributed_t = 0.0;
    double withdrawal = 0.0;
    double outlet = 0.0;
    double surface_area = 0.0;  // m2 of the branch
};

Carried carried_in_step(const Model& m, const Temperatures& t0, const BudgetDeck& b, double dlt) {
    const Grid& g = m.grid;
    const Boundaries& bd = m.bnd;
    const int kt = g.KTWB(1), jb = 1, sd = g.BR_LAST_SEG(jb);
    Carried c;
    c.inflow = b.inflow * b.inflow_t * dlt;
    c.tributary = b.tributary * b.tributary_t * dlt;
    c.precipitation = b.precipitation * b.surface_area * b.precipitation_t * dlt;
    c.distributed = b.distributed * b.distributed_t * dlt;
    for (int k = kt; k <= g.BOTTOM_LAYER(sd); ++k) c.outflow -= bd.QOUT(k, jb) * t0(k, sd) * dlt;
    if (b.withdrawal != 0.0) {
        const int i = bd.IWD(1);
        for (int k = kt; k <= g.BOTTOM_LAYER(i); ++k) c.withdrawal -= bd.QSW(k, 1) * t0(k, i) * dlt;
    }
    for (int i = g.CUS(jb); i <= sd; ++i) c.evaporation -= bd.EV(i) * t0(kt, i) * dlt;
    return c;
}

struct BudgetCase {
    std::string name;
    bool sources;
};

class HeatBudget : public ::testing::TestWithParam<BudgetCase> {};

// Heat exchange off: the heat content of the basin (temperature times cell
// volume, summed) changes from step to step by exactly the heat the flows
// carried in less the heat they carried out, to 1e-12 of the heat that has
// passed through in the step and the round-off of the content itself
// (content_round_off), also in the steps in which a column is mixed by
// convection; over the run likewise; and the branch's energy accounts hold the same
// sums, to 1e-12 of the heat through. The outflows draw the water the warm
// inflows have warmed, so the heat they take depends on where that water
// went, and the warm water makes columns mix by convection in the course of
// the day.
TEST_P(HeatBudget, HeatContentChangesByTheHeatCarriedInLessTheHeatCarriedOut) {
    const BudgetCase& c = GetParam();
    TempDir dir;
    BudgetDeck b;
    HeatPlan heat;
    heat.inflow_temperature = 20.0;
    heat.weather = {{.day = 1.0, .air = 10.0, .dew_point = 5.0, .wind = 4.0, .direction = 0.0}};
    // 6 segments of 300 m x 20 m and 4 layers of 1 m: about 1.4e5 m3,
    // replaced half over in the day.
    const BasinShape shape{.segments = 6, .layers = 4, .segment_length = 300.0, .width = 20.0};
    if (c.sources) {
        SourcesPlan p = sources_basin(1.0);
        p.shape = shape;
        p.sources.tributaries[0].temperature = 25.0;
        p.sources.withdrawals[0].segment = 5;
        p.sources.withdrawals[0].elevation = 101.5;
        heat.precipitation_temperature = 5.0;
        heat.distributed_temperature = 15.0;
        write_heat_deck(dir.path(), p, heat);
        b = {.inflow = p.inflow, .inflow_t = 20.0, .tributary = 0.3, .tributary_t = 25.0,
             .precipitation = p.sources.precipitation, .precipitation_t = 5.0,
             .distributed = p.sources.distributed_inflow, .distributed_t = 15.0, .withdrawal = 0.8};
    } else {
        FlowPlan p = through_flow(1.0);
        p.shape = shape;
        p.inflow = {FlowSeries::constant(1.0)};
        p.outlets[0][0].flow = FlowSeries::constant(1.0);
        write_heat_deck(dir.path(), p, heat);
        b = {.inflow = 1.0, .inflow_t = 20.0, .outlet = 1.0};
    }
    b.surface_area = shape.segments * shape.segment_length * shape.width;

    std::unique_ptr<Temperatures> t0;
    double h0 = 0.0, h_before = 0.0, warmest_out = 0.0;
    Carried total;
    Worst step_error, run_error;
    double round_off = 0.0, largest_run = 0.0;
    int steps = 0, convective_steps = 0;
    run_deck(
        dir,
        [&](const Model& m) {
            t0 = std::make_unique<Temperatures>(m);
            h_before = heat_content(m);
            if (steps == 0) h0 = h_before;
        },
        [&](const Model& m, double dlt) {
            ++steps;
            ASSERT_EQ(m.grid.KTWB(1), 2);
            ASSERT_EQ(m.bnd.QIN(1), b.inflow);
            double out = 0.0;
            for (int k = 1; k <= m.dim.NLAYER; ++k) out += m.bnd.QOUT(k, 1);
            ASSERT_NEAR(out, b.outlet, 1e-14);
            if (b.withdrawal != 0.0) {
                double drawn = 0.0;
                for (int k = 1; k <= m.dim.NLAYER; ++k) drawn += m.bnd.QSW(k, 1);
                ASSERT_NEAR(drawn, b.withdrawal, 1e-14);
            }
            const Carried step = carried_in_step(m, *t0, b, dlt);
            total.add(step);
            const double h = heat_content(m);
            const double step_round_off = content_round_off(m);
            round_off += step_round_off;
            if (largest_diagonal(m) > 100.0) ++convective_steps;
            step_error.take(std::abs(h - h_before - step.net()) / (1e-12 * step.through() + step_round_off),
                            m.run.JDAY);
            run_error.take(std::abs(h - h0 - total.net()) / (1e-12 * total.through() + round_off), m.run.JDAY);
            largest_run = std::max(largest_run, std::abs(h - h0 - total.net()) / total.through());

            const int sd = m.grid.BR_LAST_SEG(1);
            for (int k = 2; k <= m.grid.BOTTOM_LAYER(sd); ++k) warmest_out = std::max(warmest_out, (*t0)(k, sd));

            const Balances& bal = m.bal;
            const double scale = total.through();
            EXPECT_NEAR(bal.EB_INFLOW(1), total.inflow, 1e-12 * scale);
            EXPECT_NEAR(bal.EB_OUTFLOW(1), total.outflow, 1e-12 * scale);
            EXPECT_NEAR(bal.EB_TRIBUTARY(1), total.tributary, 1e-12 * scale);
            EXPECT_NEAR(bal.EB_WITHDRAWAL(1), total.withdrawal, 1e-12 * scale);
            EXPECT_NEAR(bal.EB_PRECIPITATION(1), total.precipitation, 1e-12 * scale);
            EXPECT_NEAR(bal.EB_DISTRIBUTED(1), total.distributed, 1e-12 * scale);
            EXPECT_NEAR(bal.EB_EVAPORATION(1), total.evaporation, 1e-12 * scale);
        });
    ASSERT_GE(steps, 1440);
    EXPECT_LE(step_error.error, 1.0) << "a step's heat against its flows, day " << step_error.day;
    EXPECT_LE(run_error.error, 1.0) << "the heat gained against the flows since the start, day " << run_error.day;
    EXPECT_LE(largest_run, 1e-12) << "the heat gained against the heat carried through";
    EXPECT_GT(convective_steps, 0) << "no step mixed a column by convection";
    if (c.sources) {
        EXPECT_LT(total.evaporation, 0.0) << "no evaporation";
        EXPECT_LT(total.withdrawal, 0.0);
    } else {
        EXPECT_GT(warmest_out, 10.5) << "the outlet never drew warmed water";
    }
    RecordProperty("largest_error_over_the_heat_through", figure(largest_run));
    RecordProperty("step_error_over_allowed", figure(step_error.error));
    RecordProperty("convective_steps", convective_steps);
}

INSTANTIATE_TEST_SUITE_P(HeatDecks, HeatBudget,
                         ::testing::Values(BudgetCase{"InflowAndOutlet", false},
                                           BudgetCase{"TributaryRainDistributedWithdrawalEvaporation", true}),
                         [](const ::testing::TestParamInfo<BudgetCase>& p) { return p.param.name; });

// --- Relaxation to the equilibrium temperature ------------------------------------

constexpr double kAcross = 1.570796;  // radians: a wind across the basin, which moves no water along it

// A closed basin of 3 segments of 1 km x 50 m and one layer of 1 m, the
// surface 0.1 m below its top: one cell deep, 0.9 m of water, well mixed
// by construction. Steps of at most 300 s.
StillWaterPlan one_layer_basin(double days) {
    StillWaterPlan p;
    p.shape = {.segments = 3, .layers = 1, .segment_length = 1000.0, .width = 50.0, .layer_thickness = 1.0};
    p.surface_depth = 0.1;
    p.run = {.days = days, .step_max = 300.0, .vector_interval = 1.0};
    return p;
}
constexpr double kOneLayerDepth = 0.9;  // m

// Constant night weather: air 20 C, dew point 12 C, 3 m/s measured at 10 m
// across the basin, half the sky cloudy, no short-wave; no sediment
// exchange.
HeatPlan night_exchange(bool term_by_term, double start) {
    HeatPlan h;
    h.exchange = true;
    h.term_by_term = term_by_term;
    h.wind_height = 10.0;
    h.initial_temperature = start;
    h.weather = {{.day = 1.0, .air = 20.0, .dew_point = 12.0, .wind = 3.0, .direction = kAcross, .cloud = 5.0}};
    return h;
}
const hand::Air kNightAir{.air = 20.0, .dew = 12.0, .u2 = hand::wind_at_2m(3.0, 10.0), .cloud = 5.0};

// Time (s) at which a decaying deviation from `target` first falls to 1/e of
// its start, interpolated on the logarithm between the two steps around it.
struct Decay {
    double target = 0.0, start = 0.0;
    double last_t = 0.0, last_d = 0.0;
    double e_folding = -1.0;
    void take(double t, double temperature) {
        const double d = (temperature - target) / (start - target);
        if (e_folding < 0.0 && d <= std::exp(-1.0) && last_d > std::exp(-1.0))
            e_folding = last_t + (t - last_t) * (std::log(last_d) + 1.0) / (std::log(last_d) - std::log(d));
        last_t = t;
        last_d = d;
    }
};

// Equilibrium exchange: the surface cell gains (ET - T) CSHE over its area,
// so the basin relaxes to ET with the e-folding time depth / CSHE (CSHE in
// m/s, the coefficient over rho cp). ET and the coefficient come from the
// English-unit budget evaluated here: the wind at 2 m is 3 ln(2/0.003) /
// ln(10/0.003) = 2.405 m/s, 5.380 mph; fw = 7.60796 x 9.2 + 1.520411 x 0.46
// x 5.380^2 = 90.2 BTU/ft2/day per mm Hg, K = 75.3 BTU/ft2/day/F, 17.8 W/m2
// per degree: tau = 0.9 x 4186000 / 17.8 s, about 2.4 days. Each
// step takes the explicit factor 1 - DLT CSHE / depth, which the run
// follows to round-off; the continuous exponential it follows to 0.1 %.
TEST(HeatDecks, AWellMixedBasinRelaxesToTheEquilibriumTemperatureAtTheRateOfItsExchangeCoefficient) {
    const hand::Equilibrium eq = hand::equilibrium(kNightAir, 0.0, 9.2, 0.46);
    ASSERT_NEAR(eq.coefficient, 17.82, 0.01);
    const double rate = eq.coefficient / kRhoCp / kOneLayerDepth;  // 1/s
    const double tau = 1.0 / rate;
    const double start = 25.0;
    TempDir dir;
    write_heat_deck(dir.path(), one_layer_basin(3.0 * tau / kSecondsPerDay), night_exchange(false, start));

    Decay decay{.target = eq.temperature, .start = start, .last_t = 0.0, .last_d = 1.0};
    double elapsed = 0.0, discrete = start - eq.temperature, largest_discrete = 0.0, largest_continuous = 0.0;
    run_deck(
        dir, [](const Model&) {},
        [&](const Model& m, double dlt) {
            elapsed += dlt;
            discrete *= 1.0 - dlt * rate;
            for (int i = m.grid.CUS(1); i <= m.grid.BR_LAST_SEG(1); ++i) {
                const double d = m.hyd.T_HEAT(2, i) - eq.temperature;
                largest_discrete = std::max(largest_discrete, std::abs(d - discrete) / std::abs(discrete));
                largest_continuous = std::max(
                    largest_continuous, std::abs(d / ((start - eq.temperature) * std::exp(-elapsed * rate)) - 1.0));
            }
            decay.take(elapsed, mean_temperature(m));
        });
    ASSERT_GT(decay.e_folding, 0.0) << "the basin never came within 1/e of the equilibrium";
    EXPECT_NEAR(decay.e_folding / tau, 1.0, 0.01) << "measured " << decay.e_folding << " s, expected " << tau << " s";
    EXPECT_LE(largest_discrete, 1e-9) << "against the product of the step factors";
    EXPECT_LE(largest_continuous, 0.01) << "against exp(-t / tau)";
    RecordProperty("equilibrium_temperature", figure(eq.temperature));
    RecordProperty("tau_expected_s", figure(tau));
    RecordProperty("tau_measured_s", figure(decay.e_folding));
}

// Term-by-term exchange: the net flux long-wave - back radiation -
// evaporation - conduction (no short-wave at night) vanishes at the surface
// temperature Te found here by bisection of the flux terms evaluated here;
// near Te the flux is -k (T - Te) with k its slope, so a basin started 1
// degree warm relaxes to Te with the e-folding time depth rho cp / k, to
// within the few percent by which k changes over that degree.
TEST(HeatDecks, AWellMixedBasinRelaxesToTheBalanceOfItsSurfaceFluxTerms) {
    const double te = hand::balance_temperature(kNightAir);
    const double k =
        -(hand::net_without_sun(te + 0.01, kNightAir) - hand::net_without_sun(te - 0.01, kNightAir)) / 0.02;
    const double tau = kOneLayerDepth * kRhoCp / k;
    const double start = std::round((te + 1.0) * 1000.0) / 1000.0;  // as the 8 columns of the control file hold it
    TempDir dir;
    write_heat_deck(dir.path(), one_layer_basin(2.0 * tau / kSecondsPerDay), night_exchange(true, start));

    Decay decay{.target = te, .start = start, .last_t = 0.0, .last_d = 1.0};
    double elapsed = 0.0, last = 0.0;
    run_deck(
        dir, [](const Model&) {},
        [&](const Model& m, double dlt) {
            elapsed += dlt;
            last = mean_temperature(m);
            decay.take(elapsed, last);
        });
    ASSERT_GT(decay.e_folding, 0.0) << "the basin never came within 1/e of the balance temperature " << te;
    EXPECT_NEAR(decay.e_folding / tau, 1.0, 0.03) << "measured " << decay.e_folding << " s, expected " << tau << " s";
    EXPECT_GT(last, te) << "relaxes from above without overshoot";
    EXPECT_LT(last - te, 0.2);
    RecordProperty("balance_temperature", figure(te));
    RecordProperty("tau_expected_s", figure(tau));
    RecordProperty("tau_measured_s", figure(decay.e_folding));
}

// --- Short-wave and shading -------------------------------------------------------

// The hand evaluation of the sun agrees with the published solar-position
// formulas (NOAA: 68.33 degrees at 45 N, 122.5 W on day 172 at noon), and on
// the day the deck below runs, at 35 N, 97 W, at noon of day 1 (JDAY 1.5):
// day of the year 1, equation of time -0.0626 h, hour angle -0.13855 rad,
// declination -23.0586 degrees, altitude 31.455 degrees, and under 3 tenths
// of cloud (2.044 A + 0.1296 A^2 - 0.001941 A^3 + 7.591e-6 A^4) x (24 -
// 0.156 x 9) x 0.123516 = 389.47 W/m2.
TEST(HeatDecks, TheSunOfTheseTestsAgreesWithPublishedPositions) {
    EXPECT_NEAR(hand::sun_altitude(172.5, 45.0, -122.5), 68.33, 0.2);
    EXPECT_NEAR(hand::sun_altitude(1.5, 35.0, -97.0), 31.455, 0.001);
    EXPECT_NEAR(hand::clear_sky(hand::sun_altitude(1.5, 35.0, -97.0), 3.0), 389.47, 0.01);
    EXPECT_NEAR(hand::clear_sky(90.0, 0.0), 939.0, 1.0);
    EXPECT_EQ(hand::clear_sky(-1.0, 0.0), 0.0);
}

constexpr double kLatitude = 35.0, kLongitude = -97.0, kCloud = 3.0;
constexpr double kHorizon = 1.5;  // radians, above the sun all day

// Three closed still basins side by side, one waterbody each, of 2
// segments of 500 m x 50 m and 4 layers of 1 m: the first open to the sky,
// the second given a shade of 0 (fully shaded), the third with its shade
// computed behind a horizon higher than the sun (10 % of the radiation gets
// through). Term-by-term exchange, radiation computed, every bit of
// short-wave that reaches a bed returned as heat, so that a basin keeps all
// the light it receives; each basin is level and uniform, so its two
// segments stay alike and it exchanges nothing with the others.
constexpr int kSunBasins = 3;
HydroDeck write_sun_deck(const TempDir& dir) {
    FlowPlan p;
    p.waterbodies = kSunBasins;
    p.shape = {.segments = 2, .layers = 4, .segment_length = 500.0, .width = 50.0, .layer_thickness = 1.0};
    p.surface_depth = 0.1;
    p.run = {.days = 1.0, .step_max = 300.0, .vector_interval = 0.0};
    HeatPlan h;
    h.exchange = true;
    h.term_by_term = true;
    h.radiation_given = false;
    h.latitude = kLatitude;
    h.longitude = kLongitude;
    h.bottom_absorption = 1.0;
    h.surface_absorption = 0.4;
    h.wind_height = 2.0;
    h.weather = {{.day = 1.0, .air = 10.0, .dew_point = 5.0, .wind = 2.0, .direction = kAcross, .cloud = kCloud}};
    for (const ShadeRow& basin : {shade_row(1.0), shade_row(0.0), horizon_shade_row(kHorizon)})
        for (int s = 0; s < 4; ++s) h.shade.push_back(s == 0 || s == 3 ? shade_row(1.0) : basin);
    return write_heat_deck(dir.path(), p, h);
}

// Through a day: SRON of every step is the clear-sky radiation of the sun
// on the day the step starts (0 at night); the open segment takes all of
// it, the shaded one none and the one behind the horizon a tenth (none
// with the sun below the horizon). In every step the heat content of each
// column changes by its short-wave times its shade plus the long-wave of
// the sky less the losses of its surface at the temperature the step
// started from, every term evaluated here, to 1e-12 of those terms and the
// round-off of the implicit vertical step (the night cools the surface and
// the columns mix by convection): all the light is absorbed in the column
// that receives it, from the surface cell down to the bed, and none
// reaches the shaded column.
TEST(HeatDecks, ShortWaveReachesTheWaterAsTheSunAndTheShadeGiveIt) {
    TempDir dir;
    const HydroDeck deck = write_sun_deck(dir);
    const double segment_area = 500.0 * 50.0;
    const double area = 2 * segment_area;   // of each basin
    const double behind_share = 1.0 - 0.9;  // the terrain takes 90 %
    const hand::Air air{.air = 10.0, .dew = 5.0, .u2 = 2.0, .cloud = kCloud};
    double day = 0.0, noon_sron = 0.0, noon_hand = 0.0, noon_day = 0.0;
    std::vector<double> heat_before(kSunBasins + 1, 0.0);
    std::unique_ptr<Temperatures> t0;
    Worst sron, basins;
    int daylight_steps = 0;
    double deepest_open = 0.0, deepest_shaded = 0.0;  // the bottom cells at the end of the day
    run_deck(
        dir,
        [&](const Model& m) {
            day = m.run.JDAY;
            t0 = std::make_unique<Temperatures>(m);
            for (int w = 1; w <= kSunBasins; ++w) heat_before[static_cast<std::size_t>(w)] = heat_content(m, w);
        },
        [&](const Model& m, double dlt) {
            const double alt = hand::sun_altitude(day, kLatitude, kLongitude);
            const double expected = hand::clear_sky(alt, kCloud);
            if (expected > 0.0) ++daylight_steps;
            const double shade[kSunBasins + 1] = {0.0, 1.0, 0.0, alt < 0.0 ? 0.0 : behind_share};
            const int kt = m.grid.KTWB(1);
            for (int w = 1; w <= kSunBasins; ++w) {
                sron.take(std::abs(m.bnd.SRON(w) - expected) / std::max(1.0, expected), day);
                const int first = deck.first_segment(w);
                for (int i = first; i <= deck.last_segment(w); ++i)
                    ASSERT_EQ(m.heat.SHADE(i), shade[w]) << "segment " << i << " day " << day;
                const double sw = expected * shade[w] * area * dlt / kRhoCp;
                double rest = 0.0;
                for (int i = first; i <= deck.last_segment(w); ++i)
                    rest += hand::net_without_sun((*t0)(kt, i), air) * segment_area * dlt / kRhoCp;
                const double gain = heat_content(m, w) - heat_before[static_cast<std::size_t>(w)];
                basins.take(std::abs(gain - sw - rest) / (1e-12 * (sw + std::abs(rest)) + content_round_off(m, w)),
                            day);
            }
            if (m.bnd.SRON(1) > noon_sron) {
                noon_sron = m.bnd.SRON(1);
                noon_hand = expected;
                noon_day = day;
            }
            const int kb = m.grid.BOTTOM_LAYER(deck.first_segment(1));
            deepest_open = m.hyd.T_HEAT(kb, deck.first_segment(1));
            deepest_shaded = m.hyd.T_HEAT(kb, deck.first_segment(2));
        });
    EXPECT_GE(daylight_steps, 100);
    EXPECT_LE(sron.error, 1e-9) << "SRON against the clear-sky radiation, day " << sron.day;
    EXPECT_LE(basins.error, 1.0) << "a basin's heat against its surface terms, day " << basins.day;
    EXPECT_NEAR(noon_hand, 396.6, 1.0) << "the highest sun of the day";
    EXPECT_GT(deepest_open, deepest_shaded) << "the light reaches the bottom cell of the open basin";
    RecordProperty("noon_day", figure(noon_day));
    RecordProperty("noon_sron_model", figure(noon_sron));
    RecordProperty("noon_sron_hand", figure(noon_hand));
}

// --- Ice -----------------------------------------------------------------------------

// Temperature of an ice surface h thick in the air `a` without short-wave:
// where the heat conducted up through the ice, -2.12 T / h, balances the net
// flux into its surface (bisection; the net flux falls and the conduction
// rises as the surface warms).
double ice_surface(double h, const hand::Air& a) {
    double lo = -60.0, hi = 60.0;
    for (int n = 0; n < 200; ++n) {
        const double mid = 0.5 * (lo + hi);
        (hand::net_without_sun(mid, a) - 2.12 * mid / h > 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// The one-layer basin at 1 C under five days of clear air at -20 C, dew
// point -25 C, with 3 m/s of wind across the basin, warming over half a day
// to 25 C, dew point 20 C, for the rest of its ten days; no sun, the
// detailed ice model, no sediment exchange.
constexpr double kColdUntil = 6.0, kWarmFrom = 6.5;
const hand::Air kColdAir{.air = -20.0, .dew = -25.0, .u2 = 3.0, .cloud = 0.0};
const hand::Air kWarmAir{.air = 25.0, .dew = 20.0, .u2 = 3.0, .cloud = 0.0};
HeatPlan cold_then_warm() {
    HeatPlan h;
    h.exchange = true;
    h.wind_height = 2.0;
    h.initial_temperature = 1.0;
    h.ice.on = true;
    h.ice.detailed = true;
    const auto weather = [](double day, const hand::Air& a) {
        return Weather{.day = day, .air = a.air, .dew_point = a.dew, .wind = a.u2, .direction = kAcross};
    };
    h.weather = {weather(1.0, kColdAir), weather(kColdUntil, kColdAir), weather(kWarmFrom, kWarmAir)};
    return h;
}

// What the ice deck did, segment by segment of its three.
struct IceRun {
    double formed_on = 0.0, gone_on = 0.0;  // first day with ice, first day without it after
    double coldest = 1e9;                   // of the water
    double warmest_under_ice = -1e9;
    double thickest = 0.0;
    double last_t = 0.0;                    // of the water at the end
    int growth_steps = 0, melt_steps = 0;
    Worst growth, melt;                     // against Stefan's law and against the heat at 0 C
};

// Runs the ice deck in steps of at most `step` s. Through the cold weather
// each step's growth is set against Stefan's law at the temperature of the
// ice surface found here from the flux terms, dh = 2.12 (-Ti) / h DLT /
// (rho_ice L); through the warm weather each step's melt against the net
// flux into the surface at 0 C, dh = -net0 DLT / (rho_ice L), 1 / (rho_ice L)
// = 3.273403726963929e-09 m3/J.
IceRun run_ice_deck(double step) {
    StillWaterPlan plan = one_layer_basin(10.0);
    plan.run.step_max = step;
    TempDir dir;
    write_heat_deck(dir.path(), plan, cold_then_warm());
    const int first = 2, last = 4;
    const double net0 = hand::net_without_sun(0.0, kWarmAir);
    IceRun r;
    double day = 0.0;
    std::vector<double> ice_before(8, 0.0);
    run_deck(
        dir,
        [&](const Model& m) {
            day = m.run.JDAY;
            for (int i = first; i <= last; ++i) ice_before[static_cast<std::size_t>(i)] = m.heat.ICETH(i);
        },
        [&](const Model& m, double dlt) {
            const HeatExchange& he = m.heat;
            for (int i = first; i <= last; ++i) {
                const double t = m.hyd.T_HEAT(2, i);
                r.coldest = std::min(r.coldest, t);
                EXPECT_EQ(he.ICE_COVER(i), he.ICETH(i) > 0.0);
                EXPECT_EQ(he.OPEN_WATER(i), he.ICE_COVER(i) ? 0.0 : 1.0);
                const double h0 = ice_before[static_cast<std::size_t>(i)];
                if (he.ICE_COVER(i)) {
                    if (r.formed_on == 0.0) r.formed_on = day;
                    r.warmest_under_ice = std::max(r.warmest_under_ice, t);
                    r.thickest = std::max(r.thickest, he.ICETH(i));
                }
                if (h0 > 0.0 && he.ICE_COVER(i) && m.run.JDAY <= kColdUntil) {
                    const double ti = ice_surface(h0, kColdAir);
                    const double dh = 2.12 * (-ti) / h0 * dlt * 3.273403726963929e-09;
                    r.growth.take(std::abs((he.ICETH(i) - h0) / dh - 1.0), day);
                    ++r.growth_steps;
                }
                if (h0 > 0.0 && he.ICE_COVER(i) && day >= kWarmFrom) {
                    const double dh = -net0 * dlt * 3.273403726963929e-09;
                    r.melt.take(std::abs((he.ICETH(i) - h0) / dh - 1.0), day);
                    ++r.melt_steps;
                }
            }
            if (r.formed_on > 0.0 && r.gone_on == 0.0 && !he.ICE_COVER(first) && !he.ICE_COVER(last)) r.gone_on = day;
            r.last_t = m.hyd.T_HEAT(2, first);
        });
    return r;
}

// The open water cools until its surface cell is cold enough below 0 C to
// freeze at least 5 mm of ice (-T rho h 1.37e-5 >= 0.005: below -0.41 C for
// 0.9 m); the ice takes back the heat that brings the cell to 0 C, and from
// then on the water under it is shut off from the air and stays at freezing
// while the ice grows by Stefan's law. When the air turns warm the balance
// temperature of the ice surface rises above 0 C: the surface is held at
// 0 C and melts with the heat it takes in there (about 425 W/m2 from air at
// 25 C, dew point 20 C, 3 m/s: 0.12 m a day), the ice goes, and the open
// water warms.
TEST(HeatDecks, ColdAirFormsIceThatHoldsTheWaterNearFreezingAndMeltsWhenTheAirWarms) {
    const IceRun r = run_ice_deck(300.0);
    EXPECT_GT(r.formed_on, 1.0) << "no ice formed";
    EXPECT_LT(r.formed_on, 1.5) << "ice forms within hours of -20 C air";
    EXPECT_GE(r.coldest, -0.6) << "the surface went far below freezing";
    EXPECT_LE(r.warmest_under_ice, 0.05) << "the water under the ice";
    EXPECT_GT(r.thickest, 0.2);
    EXPECT_GE(r.growth_steps, 500);
    EXPECT_LE(r.growth.error, 0.02) << "growth against Stefan's law at the ice surface temperature, day "
                                    << r.growth.day;
    EXPECT_GE(r.melt_steps, 100);
    EXPECT_LE(r.melt.error, 1e-9) << "melt against the heat into the surface at 0 C, day " << r.melt.day;
    EXPECT_GT(r.gone_on, kColdUntil) << "the ice went while the air was cold";
    EXPECT_GT(r.last_t, 1.0) << "the open water warms after the ice has gone";
    RecordProperty("formed_on", figure(r.formed_on));
    RecordProperty("gone_on", figure(r.gone_on));
    RecordProperty("thickest", figure(r.thickest));
    RecordProperty("coldest", figure(r.coldest));
    RecordProperty("warmest_under_ice", figure(r.warmest_under_ice));
    RecordProperty("growth_error", figure(r.growth.error));
}

// The same ice in steps of at most 150 s and of at most 600 s forms, grows
// and melts alike: the melt is a rate, not an amount taken once a step, so
// the ice goes on the same day to within a step or two.
TEST(HeatDecks, IceGrowsAndMeltsAtTheSameRateWhateverTheStep) {
    const IceRun fine = run_ice_deck(150.0);
    const IceRun coarse = run_ice_deck(600.0);
    EXPECT_NEAR(fine.thickest, coarse.thickest, 0.002);
    EXPECT_GT(fine.gone_on, kWarmFrom);
    EXPECT_NEAR(fine.gone_on, coarse.gone_on, 2.0 * 600.0 / kSecondsPerDay);
    RecordProperty("gone_on_150s", figure(fine.gone_on));
    RecordProperty("gone_on_600s", figure(coarse.gone_on));
}

// The wind at 2 m is scaled by the log of the wind height over the roughness
// height of 0.003 m: a height at or below it (or not read, 0) stops start-up
// naming the record, where the step would have scaled the wind by a log that
// is 0, negative or not a number. With neither heat exchange nor
// evaporation the height is never read and any value is taken.
TEST(HeatCoefficients, AWindHeightAtOrBelowTheRoughnessStopsStartUp) {
    for (const double height : {0.003, 0.001, 0.0, -2.0}) {
        for (const bool exchange : {true, false}) {
            TempDir dir;
            HeatPlan heat = night_exchange(false, 15.0);
            heat.exchange = exchange;
            heat.wind_height = height;
            write_heat_deck(dir.path(), one_layer_basin(0.01), heat);
            ScopedCurrentDir here(dir.path());
            auto m = std::make_unique<Model>();
            if (!exchange) {
                EXPECT_NO_THROW(start_up(*m)) << height;
                continue;
            }
            try {
                start_up(*m);
                ADD_FAILURE() << "start-up took the wind height " << height;
            } catch (const FatalError& e) {
                EXPECT_NE(std::string(e.what()).find("control file zv_con.npt, R013, waterbody 1: the wind height "
                                                     "CR013_9 must exceed the roughness height of 0.003 m"),
                          std::string::npos)
                    << e.what();
            }
        }
    }
}

}  // namespace
}  // namespace zv::test
