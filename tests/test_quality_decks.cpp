// The constituent pass in running decks: a conservative constituent carried
// through a flow-through basin changes its mass by exactly the load in
// less the load out, with every transport scheme; first-order decay in a
// still basin follows the product of the explicit steps (and exp(-k t)
// within the stepping error), zero-order decay stops at zero; settling
// solids leave through the bed at w C B L and the column with what settled
// keeps its mass; CBOD decays at its temperature-corrected rate. Each deck
// is stepped in this process (quality_decks.h), so that the masses are
// measured around every constituent pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "balance_decks.h"
#include "driver/core/fatal.h"
#include "quality_decks.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// Largest |a - b| relative to scale over the measures.
struct Worst {
    double relative = 0.0;
    double day = 0.0;
    void take(double error, double scale, double jday) {
        const double r = std::abs(error) / scale;
        if (!(r <= relative)) {
            relative = r;
            day = jday;
        }
    }
};

// A run of the model started in dir, step by step, following constituent
// gen (5 g/m3 in every inflow): each step's change of its mass against the
// load in less the load out, and the change since the start against the
// loads since.
struct LoadRun {
    Worst step, total;
    double m0 = 0.0, mass = 0.0, in = 0.0, out = 0.0;
    int steps = 0;
};

LoadRun follow_the_loads(const TempDir& dir, std::int32_t gen) {
    auto m = start_quality_model(dir.path());
    std::vector<double> cin(static_cast<std::size_t>(gen + 1), 0.0);
    cin[static_cast<std::size_t>(gen)] = 5.0;
    LoadRun r;
    r.m0 = r.mass = constituent_mass(*m, m->con.CONC_B, gen, m->grid.SURFACE_AREA);
    double loads = 0.0;
    const auto g = static_cast<std::size_t>(gen);
    while (!m->run.RUN_FINISHED) {
        const PassMeasure p = quality_step(*m, dir.path(), cin);
        const double net = p.in[g] - p.out[g];
        r.step.take(p.after[g] - p.before[g] - net, p.before[g], p.jday);
        loads += net;
        r.in += p.in[g];
        r.out += p.out[g];
        r.mass = p.after[g];
        r.total.take(r.mass - r.m0 - loads, r.m0, p.jday);
        ++r.steps;
    }
    return r;
}

// A generic constituent without decay enters with the inflow at 5 g/m3
// into water at 1 g/m3 and leaves through an outlet structure: every step
// its mass changes by the load in less the load out.
class FlowThroughConservation : public testing::TestWithParam<const char*> {};

TEST_P(FlowThroughConservation, MassChangesByTheLoadInLessTheLoadOut) {
    TempDir dir;
    FlowPlan plan;
    plan.shape = small_quality_basin();
    plan.run = {.days = 0.2, .step_max = 60.0, .vector_interval = 1.0};
    plan.inflow = {FlowSeries::constant(2.0)};
    OutletStructure outlet;
    outlet.flow = FlowSeries::constant(2.0);
    plan.outlets = {{outlet}};
    DeckQuality& q = plan.quality;
    q.on = true;
    q.generic = 1;
    const std::int32_t gen = quality_index(q).IDX_GEN_LAST;
    q.active = {{gen, 1.0, true, 5.0}};
    q.set("CR136_3", {1}, 0.0);  // no first-order decay
    q.set("TRANSPORT_WORD", {1}, std::string(GetParam()));
    write_flow_deck(dir.path(), plan);

    const LoadRun r = follow_the_loads(dir, gen);
    ASSERT_GT(r.steps, 200);
    EXPECT_LE(r.step.relative, 1e-12) << "day " << r.step.day;
    EXPECT_LE(r.total.relative, 1e-12) << "day " << r.total.day;
    // The inflow has brought in mass and the outlet taken some: the check is
    // not of a still field.
    EXPECT_GT(r.mass, r.m0 * 1.05);
    EXPECT_GT(r.out, 0.1 * r.m0);
}

// Two branches in series, the first feeding the second across their chain
// link, an external head downstream: the waterbody's mass changes by what
// the inflow brings less what leaves through the head.
TEST(ChainConservation, MassChangesByTheLoadInLessTheLoadOut) {
    TempDir dir;
    ChainPlan plan;
    plan.shape = small_quality_basin();
    plan.run = {.days = 0.2, .step_max = 60.0, .vector_interval = 1.0};
    plan.inflow = 2.0;
    plan.flow_through = true;
    DeckQuality& q = plan.quality;
    q.on = true;
    q.generic = 1;
    const std::int32_t gen = quality_index(q).IDX_GEN_LAST;
    q.active = {{gen, 1.0, true, 5.0}};
    q.set("CR136_3", {1}, 0.0);
    write_chain_deck(dir.path(), plan);

    const LoadRun r = follow_the_loads(dir, gen);
    EXPECT_LE(r.step.relative, 1e-12) << "day " << r.step.day;
    EXPECT_LE(r.total.relative, 1e-12) << "day " << r.total.day;
    EXPECT_GT(r.mass, r.m0 * 1.02);
    EXPECT_GT(r.out, 0.01 * r.m0);
}

INSTANTIATE_TEST_SUITE_P(Schemes, FlowThroughConservation, testing::Values("  UPWIND", "ULTIMATE", "QUICKEST"));

// The same constituent in a closed basin fed by a tributary, a distributed
// tributary and rain, all at 5 g/m3, and drained by a lateral withdrawal.
TEST(SourcesConservation, MassChangesByWhatTheSourcesBringAndTheWithdrawalTakes) {
    TempDir dir;
    SourcesPlan plan;
    plan.shape = small_quality_basin();
    plan.run = {.days = 0.2, .step_max = 60.0, .vector_interval = 1.0};
    DeckTributary trib;
    trib.segment = 2;
    trib.placement = " DENSITY";
    trib.flow = 1.0;
    plan.sources.tributaries = {trib};
    DeckWithdrawal wd;
    wd.segment = 5;
    wd.elevation = 102.0;
    wd.flow = 1.5;
    plan.sources.withdrawals = {wd};
    plan.sources.precipitation = 1e-5;
    plan.sources.distributed_inflow = 0.3;
    DeckQuality& q = plan.quality;
    q.on = true;
    q.generic = 1;
    const std::int32_t gen = quality_index(q).IDX_GEN_LAST;
    q.active = {{gen, 1.0, true, 5.0}};
    q.set("CR136_3", {1}, 0.0);
    write_sources_deck(dir.path(), plan);

    const LoadRun r = follow_the_loads(dir, gen);
    EXPECT_LE(r.step.relative, 1e-12) << "day " << r.step.day;
    EXPECT_LE(r.total.relative, 1e-12) << "day " << r.total.day;
    // By hand: 1 + 0.3 + 1e-5 x 6 x 500 x 20 m3/s at 5 g/m3 over 0.2 day.
    EXPECT_NEAR(r.in, (1.0 + 0.3 + 0.6) * 5.0 * 0.2 * kSecondsPerDay, 1e-9 * r.in);
    EXPECT_GT(r.out, 1.5 * 0.2 * kSecondsPerDay * 1.0);
}

// Still closed basin at 10 C, one generic constituent at 2 g/m3.
StillWaterPlan still_generic(double first_order_per_day, double theta, double zero_order_per_day) {
    StillWaterPlan plan;
    plan.shape = small_quality_basin();
    plan.run = {.days = 0.25, .step_max = 60.0, .vector_interval = 1.0};
    DeckQuality& q = plan.quality;
    q.on = true;
    q.generic = 1;
    q.active = {{quality_index(q).IDX_GEN_LAST, 2.0, false, 0.0}};
    q.set("CR136_1", {1}, theta);
    q.set("CR136_2", {1}, zero_order_per_day);
    q.set("CR136_3", {1}, first_order_per_day);
    return plan;
}

// Every active cell of constituent c holds a value within tol of v.
void expect_uniform(const Model& m, std::int32_t c, double v, double tol, double jday) {
    const Grid& g = m.grid;
    const std::int32_t kt = g.KTWB(1);
    for (std::int32_t i = g.CUS(1); i <= g.BR_LAST_SEG(1); ++i)
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k)
            ASSERT_NEAR(m.con.CONC_B(k, i, c), v, tol) << "cell " << k << " " << i << " day " << jday;
}

TEST(StillBasinDecay, FirstOrderDecayFollowsTheProductOfTheStepsAndTheExponential) {
    TempDir dir;
    const double k = 4.0, theta = 1.047;  // per day; at 10 C
    const StillWaterPlan plan = still_generic(k, theta, 0.0);
    write_still_water_deck(dir.path(), plan);
    auto m = start_quality_model(dir.path());
    const std::int32_t gen = m->idx.IDX_GEN_LAST;
    // By hand: 1.047^(10 - 20) = exp(-10 ln 1.047).
    const double rate = k / kSecondsPerDay * std::exp(-10.0 * std::log(1.047));
    double product = 2.0, t = 0.0;
    int steps = 0;
    while (!m->run.RUN_FINISHED) {
        const PassMeasure p = quality_step(*m, dir.path(), {});
        product *= 1.0 - rate * p.dlt;
        t += p.dlt;
        expect_uniform(*m, gen, product, 1e-12 * product, p.jday);
        ++steps;
    }
    ASSERT_GT(steps, 300);
    const double exact = 2.0 * std::exp(-rate * t);
    EXPECT_LT(product, 2.0 * 0.6);  // well decayed: exp(-4 x 0.633 x 0.25) = 0.53
    // The explicit steps fall behind the exponential by about n (k dt)^2 / 2.
    EXPECT_NEAR(product, exact, 0.5 * steps * std::pow(rate * 60.0, 2) * exact * 1.1);
    EXPECT_GT(std::abs(product - exact), 0.0);
}

// Kinetics every third step: the steps between transport the constituent
// with the rate the last kinetics step left.
TEST(StillBasinDecay, StepsWithoutKineticsUseTheLastRates) {
    TempDir dir;
    StillWaterPlan plan = still_generic(4.0, 0.0, 0.0);
    plan.run.days = 0.05;
    plan.quality.kinetics_interval = 3;
    write_still_water_deck(dir.path(), plan);
    auto m = start_quality_model(dir.path());
    const std::int32_t gen = m->idx.IDX_GEN_LAST;
    const double k = 4.0 / kSecondsPerDay;
    double c = 2.0, rate = 0.0;
    for (int n = 0; !m->run.RUN_FINISHED; ++n) {
        if (n % 3 == 0) rate = -k * c;
        const PassMeasure p = quality_step(*m, dir.path(), {});
        c += p.dlt * rate;
        expect_uniform(*m, gen, c, 1e-12 * c, p.jday);
    }
    EXPECT_LT(c, 2.0 * 0.9);
}

TEST(StillBasinDecay, ZeroOrderDecayStopsAtZeroAndNeverGoesBelow) {
    TempDir dir;
    // 2 g/m3 taken at 16 g/m3/day: gone after 0.125 day, half-way through.
    const StillWaterPlan plan = still_generic(0.0, 0.0, 16.0);
    write_still_water_deck(dir.path(), plan);
    auto m = start_quality_model(dir.path());
    const std::int32_t gen = m->idx.IDX_GEN_LAST;
    double t = 0.0;
    int at_zero = 0;
    while (!m->run.RUN_FINISHED) {
        const PassMeasure p = quality_step(*m, dir.path(), {});
        t += p.dlt;
        const double expected = std::max(0.0, 2.0 - 16.0 / kSecondsPerDay * t);
        expect_uniform(*m, gen, expected, 1e-12, p.jday);
        // The concentrations the kinetics and the outputs see never go below
        // zero; the transported field reaches it to round-off (the last
        // step takes what the cell holds, less a rounding step or two).
        for (std::int32_t i = m->grid.CUS(1); i <= m->grid.BR_LAST_SEG(1); ++i)
            for (std::int32_t k = m->grid.KTWB(1); k <= m->grid.BOTTOM_LAYER(i); ++k) {
                ASSERT_GE(m->con.CONC(k, i, gen), 0.0);
                ASSERT_GE(m->con.CONC_B(k, i, gen), -1e-15);
            }
        if (expected == 0.0) ++at_zero;
    }
    EXPECT_GT(at_zero, 100);
}

// One suspended-solids group at 10 g/m3 settling at 1 m/day through a still
// column of four 1 m layers 20 m wide.
TEST(StillBasinSettling, SolidsLeaveThroughTheBedAndTheColumnWithTheBedKeepsItsMass) {
    TempDir dir;
    StillWaterPlan plan;
    plan.shape = small_quality_basin();
    plan.run = {.days = 0.25, .step_max = 60.0, .vector_interval = 1.0};
    DeckQuality& q = plan.quality;
    q.on = true;
    q.solids = 1;
    const std::int32_t ss = quality_index(q).IDX_SS_FIRST;
    q.active = {{ss, 10.0, false, 0.0}};
    q.set("CR137_1", {1}, 1.0);
    write_still_water_deck(dir.path(), plan);

    auto m = start_quality_model(dir.path());
    const Grid& g = m->grid;
    const double w = 1.0 / kSecondsPerDay, b = plan.shape.width, l = plan.shape.segment_length;
    const double m0 = constituent_mass(*m, m->con.CONC_B, ss, g.SURFACE_AREA);
    double settled = 0.0;
    Worst kept;
    bool first = true;
    while (!m->run.RUN_FINISHED) {
        // What lies on the bed of each column at the start of the step leaves
        // it at w C B L: the bottom cell alone loses to the bed.
        double bed_rate = 0.0;
        for (std::int32_t i = g.CUS(1); i <= g.BR_LAST_SEG(1); ++i)
            bed_rate += w * m->con.CONC_B(g.BOTTOM_LAYER(i), i, ss) * b * l;
        const PassMeasure p = quality_step(*m, dir.path(), {});
        const auto at = static_cast<std::size_t>(ss);
        if (first) {
            // A uniform column: every lower cell gets what it gives, so the
            // loss is that of the bottom cells, 6 x 1/86400 x 10 x 20 x 500 g/s.
            EXPECT_NEAR(bed_rate, 6.0 * 10.0 * 20.0 * 500.0 / kSecondsPerDay, 1e-12 * bed_rate);
            EXPECT_NEAR(p.before[at] - p.after[at], bed_rate * p.dlt, 1e-12 * bed_rate * p.dlt);
            first = false;
        }
        settled += bed_rate * p.dlt;
        kept.take(p.after[at] + settled - m0, m0, p.jday);
    }
    EXPECT_LE(kept.relative, 1e-12) << "day " << kept.day;
    EXPECT_GT(settled, 0.01 * m0);
}

// CBOD at 10 C with oxygen present decays at k theta^(10 - 20) per second,
// step by step, and takes its oxygen ratio of the dissolved oxygen.
TEST(StillBasinDecay, CbodDecaysAtItsTemperatureCorrectedRate) {
    TempDir dir;
    StillWaterPlan plan;
    plan.shape = small_quality_basin();
    plan.run = {.days = 0.1, .step_max = 60.0, .vector_interval = 1.0};
    DeckQuality& q = plan.quality;
    q.on = true;
    q.cbod = 1;
    const ConstituentIndex x = quality_index(q);
    q.active = {{x.IDX_CBOD_FIRST, 3.0, false, 0.0}, {x.IDX_DO, 8.0, false, 0.0}};
    q.set("CR155_1", {1}, 2.0);    // per day at 20 C
    q.set("CR155_2", {1}, 1.047);  // theta
    write_still_water_deck(dir.path(), plan);
    auto m = start_quality_model(dir.path());
    const double rate = 2.0 / kSecondsPerDay * std::exp(-10.0 * std::log(1.047));
    const double ratio = m->kin.CBOD_O2_RATIO(1);
    ASSERT_GT(ratio, 0.0);
    const View<const double, 2> reaeration = m->con.KFLUX_RATE_SLICE[63];
    double product = 3.0;
    Worst oxygen;
    while (!m->run.RUN_FINISHED) {
        const PassMeasure p = quality_step(*m, dir.path(), {});
        product *= 1.0 - rate * p.dlt;
        expect_uniform(*m, x.IDX_CBOD_FIRST, product, 1e-12 * product, p.jday);
        // The oxygen lost is what the CBOD decay takes, less what the
        // surface gains by reaeration.
        double gained = 0.0;
        for (std::int32_t i = m->grid.CUS(1); i <= m->grid.BR_LAST_SEG(1); ++i)
            gained += reaeration(m->grid.KTWB(1), i) * m->grid.SURFACE_AREA(i) * m->grid.SEG_LENGTH(i) * p.dlt;
        const auto c = static_cast<std::size_t>(x.IDX_CBOD_FIRST), o = static_cast<std::size_t>(x.IDX_DO);
        const double taken = ratio * (p.before[c] - p.after[c]);
        oxygen.take(p.before[o] - p.after[o] - (taken - gained), taken, p.jday);
    }
    EXPECT_LT(product, 3.0 * 0.9);
    EXPECT_LE(oxygen.relative, 1e-10) << "day " << oxygen.day;
}

// Generic constituents, suspended solids, CBOD, algae with their nutrients,
// epiphyton and the sediment compartment on together run to the end, and
// the mass balance of every active constituent closes.
TEST(QualityRun, EveryGroupOnRunsToNormalTermination) {
    TempDir dir;
    StillWaterPlan plan;
    plan.shape = small_quality_basin();
    plan.run = {.days = 0.5, .step_max = 120.0, .vector_interval = 1.0};
    DeckQuality& q = plan.quality;
    q.on = true;
    q.generic = 1;
    q.solids = 1;
    q.cbod = 1;
    q.algae = 1;
    q.epiphyton = 1;
    const ConstituentIndex x = quality_index(q);
    q.active = {{x.IDX_GEN_LAST, 1.0, false, 0.0}, {x.IDX_SS_FIRST, 5.0, false, 0.0},
                {x.IDX_PO4, 0.05, false, 0.0},     {x.IDX_NH4, 0.2, false, 0.0},
                {x.IDX_NO3, 0.5, false, 0.0},      {x.IDX_LPOM, 1.0, false, 0.0},
                {x.IDX_CBOD_FIRST, 2.0, false, 0.0}, {x.IDX_ALG_FIRST, 1.0, false, 0.0},
                {x.IDX_DO, 8.0, false, 0.0}};
    q.set("EPIPHYTON_WORD", {1, 1}, word("ON"));
    q.set("EPI_INITIAL", {1, 1}, 1.0);
    q.set("CR148_1", {1}, 75.0);
    q.set("SEDIMENT_WORD", {1}, word("ON"));
    q.set("SED_INITIAL", {1}, 1.0);
    q.set("KINETICS_INTERVAL", {}, 2);
    q.set("MASS_BALANCE_WORD", {1}, word("ON"));
    write_still_water_deck(dir.path(), plan);
    std::string console;
    EXPECT_EQ(run_zv(dir, console), 0) << console;
    EXPECT_NE(console.find("Normal termination"), std::string::npos) << console;
    EXPECT_FALSE(dir.exists("zv.err")) << dir.get("zv.err");

    // The mass balance of every active constituent closes: the mass of the
    // cells against the mass at the start and every kinetic source since.
    const auto m = run_in_process(dir);
    const Constituents& c = m->con;
    ASSERT_GE(c.N_ACTIVE, 10);
    for (std::int32_t n = 1; n <= c.N_ACTIVE; ++n) {
        const std::int32_t jc = c.ACTIVE_INDEX(n);
        const double cells = m->bal.CMBRS(jc, 1), accounts = m->bal.CMBRT(jc, 1);
        EXPECT_LE(std::abs(cells - accounts), 1e-12 * std::max(std::abs(cells), std::abs(accounts)))
            << c.CONST_SHORT_NAME(jc).view() << ": cells " << cells << ", accounts " << accounts;
    }
}

// Coefficients the kinetics cannot use stop the run at start-up with a
// message naming the record and the group.
struct RefusedCase {
    const char* field;
    std::vector<int> index;
    double value;
    const char* message;
};

class RefusedCoefficients : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCoefficients, StopTheRunNamingTheRecord) {
    const RefusedCase& c = GetParam();
    TempDir dir;
    StillWaterPlan plan;
    plan.shape = small_quality_basin();
    plan.run = {.days = 0.01, .step_max = 60.0, .vector_interval = 1.0};
    DeckQuality& q = plan.quality;
    q.on = true;
    q.algae = 1;
    q.epiphyton = 1;
    q.generic = 1;
    q.cbod = 1;
    const ConstituentIndex x = quality_index(q);
    q.active = {{x.IDX_ALG_FIRST, 1.0, false, 0.0}};
    q.set("EPIPHYTON_WORD", {1, 1}, word("ON"));
    q.set("CR148_1", {1}, 75.0);
    q.set("SEDIMENT_WORD", {1}, word("ON"));
    q.set("DERIVED_WORD", {14, 1}, word("ON"));  // chlorophyll a computed
    q.set(c.field, c.index, c.value);
    write_still_water_deck(dir.path(), plan);
    try {
        auto m = start_quality_model(dir.path());
        ADD_FAILURE() << "start-up took " << c.field;
    } catch (const FatalError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinetics, RefusedCoefficients,
    testing::Values(RefusedCase{"CR138_9", {1}, 0.0, "R138, algal group 1: the saturating light is 0"},
                    RefusedCase{"CR148_1", {1}, 0.0, "R148, epiphyton group 1: the saturating light is 0"},
                    RefusedCase{"CR169_4", {1}, 0.0, "R169, waterbody 1: the sediment decay rate is 0"},
                    RefusedCase{"CR140_5", {1}, 0.0, "R140, algal group 1: the algae to chlorophyll a ratio is 0"},
                    // theta^(T - 20) of a negative theta is not a number.
                    RefusedCase{"CR136_1", {1}, -0.5,
                                "R136, generic constituent 1: the temperature coefficient CR136_1 is -0.5; expected 0"},
                    RefusedCase{"CR155_2", {1}, 0.0,
                                "R155, CBOD group 1: the temperature coefficient CR155_2 is 0; expected above 0"},
                    // The reader refuses a value that is not a number.
                    RefusedCase{"CR139_5", {1}, std::nan(""),
                                "reading R139 (algal temperature rates) of the control file: read error"},
                    RefusedCase{"CR170_1", {1}, std::nan(""),
                                "reading R170 (sediment temperature rates) of the control file: read error"}));

}  // namespace
}  // namespace zv::test
