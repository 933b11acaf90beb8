// Two waterbodies in series joined by an internal head (tests/head_decks.h),
// stepped in the test's own process so that every accepted step can be
// read: 1 m layers in the first, 0.5 m layers in the second, 1 m3/s in at
// the upstream end of the first, 1 m3/s out at the bottom of the second.
// What crosses the head is counted on the side where it is computed (the
// head face flows of the branch that owns the head), and each waterbody's
// volume must follow its own inflow and outflow exactly; the levels settle;
// water of one temperature keeps it across the two grids; a side branch at
// right angles brings its flow and no momentum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/step/time_loop.h"
#include "head_decks.h"
#include "input_file_writers.h"
#include "quality_decks.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

struct Worst {
    double error = 0.0, day = 0.0;
    void take(double e, double d) {
        if (!(e <= error)) *this = {e, d};
    }
};

// Starts the model on the deck in dir and takes every step to the end day:
// before_step and after_step see the model around each step, after_step
// with the length of the step just taken.
void run_steps(const TempDir& dir, const std::function<void(const Model&)>& before_step,
               const std::function<void(const Model&, double)>& after_step,
               const std::function<void(Model&)>& at_start = {}) {
    ScopedCurrentDir here(dir.path());
    auto m = std::make_unique<Model>();
    start_up(*m);
    if (at_start) at_start(*m);
    while (!m->run.RUN_FINISHED) {
        before_step(*m);
        const double before = m->run.ELAPSED_SEC;
        time_step(*m);
        after_step(*m, m->run.ELAPSED_SEC - before);
    }
}

// What waterbody jw (one branch) has gained since the surface deviations
// z0: the surface stays in layer 2, whose width is the same everywhere, so
// the gain is the sum of SEG_LENGTH x width x the fall of Z.
double volume_gain(const Model& m, int jb, const std::vector<double>& z0) {
    const Grid& g = m.grid;
    const int kt = g.KTWB(jb);
    double v = 0.0;
    for (int i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i)
        v += g.SEG_LENGTH(i) * g.CELL_WIDTH(kt, i) * (z0[static_cast<std::size_t>(i)] - m.hyd.Z(i));
    return v;
}

// The flow through the head in the step just taken, as the branch that owns
// the head computed it on its face, and the volumes of the last step that
// the other waterbody takes into its cells in the next one.
double head_face_flow(const Model& m, SeriesJoin join) {
    const Grid& g = m.grid;
    double q = 0.0;
    if (join == SeriesJoin::upstream_head) {
        for (int k = g.KTWB(2); k <= g.BOTTOM_LAYER(g.CUS(2) - 1); ++k) q += m.hyd.UP_HEAD_FLOW(k, 2);
    } else {
        for (int k = g.KTWB(1); k <= g.BOTTOM_LAYER(g.BR_LAST_SEG(1) + 1); ++k) q += m.hyd.DOWN_HEAD_FLOW(k, 1);
    }
    return q;
}
double head_volume_in_transit(const Model& m, SeriesJoin join) {
    double v = 0.0;
    for (int k = 1; k <= m.dim.NLAYER; ++k)
        v += join == SeriesJoin::upstream_head ? m.hyd.UP_HEAD_VOLUME(k, 2) : m.hyd.DOWN_HEAD_VOLUME(k, 1);
    return v;
}

double surface_z(const Model& m, int i) { return m.hyd.Z(i); }

struct SeriesCase {
    const char* what;
    SeriesJoin join;
};

class HeadSeries : public testing::TestWithParam<SeriesCase> {};

TEST_P(HeadSeries, EachWaterbodyKeepsTheWaterItsFlowsGiveAndTheLevelsSettle) {
    SeriesPlan plan;
    plan.join = GetParam().join;
    plan.run.days = 1.0;
    TempDir dir;
    write_series_deck(dir.path(), plan);

    std::vector<double> z0;
    double in = 0.0, out = 0.0, crossed = 0.0, taken = 0.0, through = 0.0, transit = 0.0;
    double largest_crossing = 0.0;
    Worst first, second, temperature;
    std::vector<std::vector<double>> levels;  // mean Z per waterbody, per step
    std::vector<double> days;
    bool started = false;
    run_steps(
        dir,
        [&](const Model& m) {
            if (!started) {
                z0.assign(1, 0.0);
                z0.insert(z0.end(), m.hyd.Z.begin(), m.hyd.Z.end());
                started = true;
            }
            transit = head_volume_in_transit(m, plan.join);
        },
        [&](const Model& m, double dlt) {
            const Grid& g = m.grid;
            ASSERT_EQ(g.KTWB(1), 2);
            ASSERT_EQ(g.KTWB(2), 2);
            const double q = head_face_flow(m, plan.join);
            largest_crossing = std::max(largest_crossing, q);
            in += m.bnd.QIN(1) * dlt;
            out += m.bnd.QOUT_TOTAL(2) * dlt;
            crossed += q * dlt;  // through the face, into the owner's neighbour in the next step
            taken += transit;    // the last step's crossing, taken in this one
            through += (m.bnd.QIN(1) + m.bnd.QOUT_TOTAL(2) + std::abs(q)) * dlt;
            // Upstream head: the first waterbody gives up in this step what
            // crossed in the last, the second gains what crosses now.
            // Downstream head: the other way round.
            const bool up = plan.join == SeriesJoin::upstream_head;
            const double expected_1 = in - (up ? taken : crossed);
            const double expected_2 = (up ? crossed : taken) - out;
            first.take(std::abs(volume_gain(m, 1, z0) - expected_1) / through, m.run.JDAY);
            second.take(std::abs(volume_gain(m, 2, z0) - expected_2) / through, m.run.JDAY);
            for (int jb = 1; jb <= 2; ++jb)
                for (int i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i)
                    for (int k = g.KTWB(jb); k <= g.BOTTOM_LAYER(i); ++k)
                        temperature.take(std::abs(m.hyd.T_HEAT(k, i) - plan.temperature) / plan.temperature,
                                         m.run.JDAY);
            std::vector<double> mean(2, 0.0);
            for (int jb = 1; jb <= 2; ++jb) {
                for (int i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i) mean[jb - 1] += surface_z(m, i);
                mean[jb - 1] /= plan.shape.segments;
            }
            levels.push_back(mean);
            days.push_back(m.run.JDAY);
        });
    EXPECT_LE(first.error, 1e-12) << "first waterbody on day " << first.day;
    EXPECT_LE(second.error, 1e-12) << "second waterbody on day " << second.day;
    // Water of one temperature keeps it, in both layer grids.
    EXPECT_LE(temperature.error, 1e-12) << "on day " << temperature.day;
    // The water does cross, and about as much as flows through.
    EXPECT_GT(largest_crossing, 0.5 * plan.inflow);
    EXPECT_NEAR(crossed / in, 1.0, 0.05);
    // The levels settle: over the last tenth of the run each waterbody's
    // mean level moves by less than a twentieth of what the first tenth
    // moved it, and by less than a millimetre.
    ASSERT_GE(levels.size(), 100u);
    const std::size_t n = levels.size(), tenth = n / 10;
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w + 1);
        double early = 0.0, late = 0.0;
        for (std::size_t s = 0; s < tenth; ++s) early = std::max(early, std::abs(levels[s][w] - levels[0][w]));
        for (std::size_t s = n - tenth; s < n; ++s)
            late = std::max(late, std::abs(levels[s][w] - levels[n - tenth][w]));
        EXPECT_LT(late, 0.05 * early) << "early " << early << " late " << late;
        EXPECT_LT(late, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Joins, HeadSeries,
                         testing::Values(SeriesCase{"upstream_head", SeriesJoin::upstream_head},
                                         SeriesCase{"downstream_head", SeriesJoin::downstream_head}),
                         [](const auto& info) { return std::string(info.param.what); });

// Heat of waterbody jb above the reference temperature t0: (T - t0) times
// volume over its active cells (the surface in layer 2, of one width
// throughout). Counting from the temperature the water starts at keeps the
// round-off of the large total out of the balance.
double heat_of(const Model& m, int jb, double t0) {
    const Grid& g = m.grid;
    const int kt = g.KTWB(jb);
    double h = 0.0;
    for (int i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i) {
        const double lw = g.SEG_LENGTH(i) * g.CELL_WIDTH(kt, i);
        h += (m.hyd.T_HEAT(kt, i) - t0) * lw * (g.LAYER_THICKNESS(kt, jb) - m.hyd.Z(i));
        for (int k = kt + 1; k <= g.BOTTOM_LAYER(i); ++k)
            h += (m.hyd.T_HEAT(k, i) - t0) * lw * g.LAYER_THICKNESS(k, jb);
    }
    return h;
}

// Warm water (20 C) into the first waterbody at 10 C, through the upstream
// head of the second, without horizontal diffusion. The second waterbody's
// heat follows what its head face brings (each layer's flow times the
// upwind temperature: the boundary cell, which holds the temperature of the
// linked layer around it, or its own first segment for a flow back) and
// what its outlet takes. The first waterbody gives up, a step later, the
// heat that crossed the face, each layer's share carried to the linked
// layers as its volume is: what it has given up by the end of a step is
// what the second waterbody got up to the step before, to the heat pass's
// own budget (a basin alone closes to 5e-10 of its inflow in this count).
// The head carries an exchange flow (warm water out at the top, cooler
// water back below) several times its net 2 m3/s; taken as the last step's
// volumes at this step's upwind temperatures, as a transport of the field
// would take it, the first waterbody gave up 1.5 % more than the second got.
TEST(HeadSeriesHeat, EachWaterbodyKeepsItsHeatAndTheHeadPassesItOn) {
    SeriesPlan plan;
    plan.inflow_temperature = 20.0;
    plan.shape.segments = 4;
    plan.shape.segment_length = 250.0;
    plan.inflow = plan.outflow = 2.0;
    plan.run.days = 1.0;
    plan.horizontal_diffusivity = 0.0;
    TempDir dir;
    write_series_deck(dir.path(), plan);
    const int su = series_first(plan, 2), sd = series_last(plan, 2), d = series_last(plan, 1);
    // Layer k of the second waterbody (0.5 m) lies inside layer
    // 2 + (k - 2) / 2 of the first (1 m), the surface layers included: its
    // boundary cell takes that layer's temperature.
    const auto linked_layer = [](int k) { return 2 + (k - 2) / 2; };
    const double t0 = plan.temperature;
    double h1 = 0.0, h2 = 0.0, in = 0.0, out = 0.0, brought = 0.0, through = 0.0;
    std::vector<double> t_first, t_last, t_linked;  // T before the step: second branch's ends, linked segment
    Worst second, first;
    double brought_before = 0.0;  // what the second waterbody got up to the step before
    double lagged = 0.0;
    double taken = 0.0;  // heat the first waterbody gave up: its inflow less its gain
    double coldest = 1e9, warmest = -1e9, warmest_crossing = 0.0;
    bool started = false;
    run_steps(
        dir,
        [&](const Model& m) {
            if (!started) {
                h1 = heat_of(m, 1, t0);
                h2 = heat_of(m, 2, t0);
                started = true;
            }
            t_first.assign(static_cast<std::size_t>(m.dim.NLAYER + 1), 0.0);
            t_last = t_linked = t_first;
            for (int k = 1; k <= m.dim.NLAYER; ++k) {
                t_first[static_cast<std::size_t>(k)] = m.hyd.T_HEAT(k, su);
                t_last[static_cast<std::size_t>(k)] = m.hyd.T_HEAT(k, sd);
                t_linked[static_cast<std::size_t>(k)] = m.hyd.T_HEAT(k, d);
            }
            // What the head transport of this step takes: the last step's
            // volumes at the temperatures they come from now.
            for (int k = 2; k <= m.dim.NLAYER; ++k) {
                const double v = m.hyd.UP_HEAD_VOLUME(k, 2);
                lagged += v * ((v >= 0.0 ? t_linked[static_cast<std::size_t>(linked_layer(k))]
                                         : t_first[static_cast<std::size_t>(k)]) -
                               t0);
            }
        },
        [&](const Model& m, double dlt) {
            const Grid& g = m.grid;
            in += m.bnd.QIN(1) * (m.bnd.TIN(1) - t0) * dlt;
            for (int k = g.KTWB(2); k <= g.BOTTOM_LAYER(sd); ++k)
                out += m.bnd.QOUT(k, 2) * (t_last[static_cast<std::size_t>(k)] - t0) * dlt;
            for (int k = g.KTWB(2); k <= g.BOTTOM_LAYER(su - 1); ++k) {
                const double q = m.hyd.UP_HEAD_FLOW(k, 2);
                const double t = q >= 0.0 ? t_linked[static_cast<std::size_t>(linked_layer(k))]
                                          : t_first[static_cast<std::size_t>(k)];
                brought += q * (t - t0) * dlt;
                through += std::abs(q * (t - t0)) * dlt;
                warmest_crossing = std::max(warmest_crossing, t);
            }
            through += m.bnd.QIN(1) * (m.bnd.TIN(1) - t0) * dlt;
            second.take(std::abs(heat_of(m, 2, t0) - h2 - (brought - out)) / through, m.run.JDAY);
            taken = in - (heat_of(m, 1, t0) - h1);
            first.take(std::abs(taken - brought_before) / through, m.run.JDAY);
            brought_before = brought;
            for (int jb = 1; jb <= 2; ++jb)
                for (int i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i)
                    for (int k = g.KTWB(jb); k <= g.BOTTOM_LAYER(i); ++k) {
                        coldest = std::min(coldest, m.hyd.T_HEAT(k, i));
                        warmest = std::max(warmest, m.hyd.T_HEAT(k, i));
                    }
        });
    EXPECT_LE(second.error, 2e-9) << "second waterbody on day " << second.day;
    EXPECT_LE(first.error, 2e-9) << "first waterbody on day " << first.day;
    // Warm water reaches the head and passes it.
    EXPECT_GT(warmest_crossing, plan.temperature + 0.1);
    EXPECT_GT(brought, 0.3 * in);
    EXPECT_NEAR(lagged / brought, 1.0, 0.003);
    EXPECT_GT(taken, 0.3 * in);
    EXPECT_GE(coldest, plan.temperature - 1e-9);
    EXPECT_LE(warmest, plan.inflow_temperature + 1e-9);
    (void)h1;
}

// A tracer without decay at 5 g/m3 in the inflow of the first waterbody,
// none in the water at the start, across either head: each waterbody's mass
// balance closes (the mass of its cells against its start and every load
// since, CMBRS and CMBRT), and the tracer of both waterbodies changes by
// what the inflow brought less what the outlet took, but for what crossed
// the head face in the last step, which the first waterbody gives up in the
// next one: the first waterbody gives up what the second got.
TEST_P(HeadSeries, ATracerCrossesTheHeadWithItsMassKept) {
    SeriesPlan plan;
    plan.join = GetParam().join;
    plan.shape.segments = 4;
    plan.shape.segment_length = 250.0;
    plan.inflow = plan.outflow = 2.0;
    plan.run.days = 0.5;
    DeckQuality& q = plan.quality;
    q.on = true;
    q.generic = 1;
    const std::int32_t gen = quality_index(q).IDX_GEN_LAST;
    q.active = {{gen, 0.0, true, 5.0}};
    q.set("CR136_3", {1}, 0.0);
    q.set("CR136_3", {2}, 0.0);
    q.set("MASS_BALANCE_WORD", {1}, std::string("      ON"));
    q.set("MASS_BALANCE_WORD", {2}, std::string("      ON"));
    TempDir dir;
    write_series_deck(dir.path(), plan);
    const bool up = plan.join == SeriesJoin::upstream_head;
    const int sd = series_last(plan, 2);
    const auto mass_of = [&](const Model& m, int jb) {
        const Grid& g = m.grid;
        const int kt = g.KTWB(jb);
        double s = 0.0;
        for (int i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i) {
            s += m.con.CONC(kt, i, gen) * g.SURFACE_AREA(i) * g.SEG_LENGTH(i);
            for (int k = kt + 1; k <= g.BOTTOM_LAYER(i); ++k)
                s += m.con.CONC(k, i, gen) * g.CELL_AREA(k, i) * g.SEG_LENGTH(i);
        }
        return s;
    };
    std::vector<double> c_last;  // the outlet segment before the step
    double in = 0.0, out = 0.0, worst = 0.0, worst_balance = 0.0, second = 0.0;
    run_steps(
        dir,
        [&](const Model& m) {
            c_last.assign(static_cast<std::size_t>(m.dim.NLAYER + 1), 0.0);
            for (int k = 1; k <= m.dim.NLAYER; ++k) c_last[static_cast<std::size_t>(k)] = m.con.CONC(k, sd, gen);
        },
        [&](const Model& m, double dlt) {
            const Grid& g = m.grid;
            in += m.bnd.QIN(1) * 5.0 * dlt;
            for (int k = g.KTWB(2); k <= g.BOTTOM_LAYER(sd); ++k)
                out += m.bnd.QOUT(k, 2) * c_last[static_cast<std::size_t>(k)] * dlt;
            // Crossed in this step, given up by the first waterbody in the next.
            double crossing = 0.0;
            for (int k = 1; k <= m.dim.NLAYER; ++k)
                crossing += up ? m.hyd.HEAD_LCBR_2(k, gen, 2) : m.hyd.HEAD_LCBR_4(k, gen, 1);
            second = mass_of(m, 2);
            const double total = mass_of(m, 1) + second;
            worst = std::max(worst, std::abs(total - (in - out) - (up ? crossing : -crossing)) / in);
            for (int jb = 1; jb <= 2; ++jb)
                worst_balance = std::max(worst_balance, std::abs(m.bal.CMBRS(gen, jb) - m.bal.CMBRT(gen, jb)) / in);
        });
    EXPECT_GT(second, 1e-3 * in) << "the tracer crossed the head";
    EXPECT_LE(worst_balance, 1e-12) << "a waterbody's mass against its accounts";
    EXPECT_LE(worst, 1e-12) << "the tracer of both waterbodies against the inflow and the outlet";
}

// The first branch's downstream end joins the second branch's first segment
// (a side branch of the other waterbody): at right angles its whole flow
// enters as side flow and it brings no momentum along the branch; in line
// it brings momentum and no side flow. (The bathymetry file cannot hold
// pi / 2 to the last digit: the directions of the first branch are set
// after start-up.)
TEST(HeadSeriesJunction, ASideBranchAtRightAnglesBringsItsFlowAndNoMomentum) {
    for (const double angle : {std::numbers::pi / 2.0, 0.0}) {
        SCOPED_TRACE(angle);
        SeriesPlan plan;
        plan.join = SeriesJoin::downstream_head;
        plan.run.days = 0.1;
        TempDir dir;
        write_series_deck(dir.path(), plan);
        const int i = series_first(plan, 2);
        std::vector<double> volume;  // of the last step, per layer
        Worst side;
        double largest_side = 0.0, largest_momentum = 0.0, largest_flow = 0.0;
        run_steps(
            dir,
            [&](const Model& m) {
                volume.assign(static_cast<std::size_t>(m.dim.NLAYER + 1), 0.0);
                for (int k = 1; k <= m.dim.NLAYER; ++k)
                    volume[static_cast<std::size_t>(k)] = m.hyd.DOWN_HEAD_VOLUME(k, 1);
            },
            [&](const Model& m, double dlt) {
                double flow = 0.0, side_flow = 0.0, momentum = 0.0;
                for (int k = 1; k <= m.dim.NLAYER; ++k) {
                    flow += std::abs(volume[static_cast<std::size_t>(k)]) / dlt;
                    side_flow += m.hyd.JUNCTION_SIDE_FLOW(k, i);
                    momentum = std::max(momentum, std::abs(m.hyd.JUNCTION_MOMENTUM(k, i)));
                }
                largest_flow = std::max(largest_flow, flow);
                largest_side = std::max(largest_side, side_flow);
                largest_momentum = std::max(largest_momentum, momentum);
                if (angle != 0.0) side.take(std::abs(side_flow - flow) / plan.inflow, m.run.JDAY);
            },
            [&](Model& m) {
                for (int s = series_first(plan, 1) - 1; s <= series_last(plan, 1) + 1; ++s)
                    m.grid.SEG_ORIENTATION(s) = angle;
            });
        EXPECT_GT(largest_flow, 0.5 * plan.inflow);
        if (angle != 0.0) {
            EXPECT_LE(side.error, 1e-12) << "on day " << side.day;
            // cos(pi / 2) is 6e-17: U x Q / L x 6e-17, below 1e-19.
            EXPECT_LT(largest_momentum, 1e-19);
        } else {
            EXPECT_EQ(largest_side, 0.0);
            EXPECT_GT(largest_momentum, 0.0);
        }
    }
}

}  // namespace
}  // namespace zv::test
