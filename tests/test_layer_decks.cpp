// Whole runs whose surface rises or falls through layers (layer_decks.h),
// run in this process and looked at right before and after the layer stage
// of every step:
//   - a basin filled across two layer additions: the level rises by
//     Q t / area and the volume by the inflow at every step, the surface
//     layer moves up on the days the thresholds give for the geometry, the
//     heat of the water is the same on both sides of every layer stage;
//   - a stratified basin drawn down by an outlet across two subtractions:
//     the same, every merge mixing two different temperatures. (Temperature
//     only: the constituents are not transported yet, so a tracer could not
//     be followed through a run; the kernels' tests keep the mass of the
//     constituents across the merges.)
//   - a bed rising upstream: the segments left with too few layers leave,
//     their heat taken out of the account, and the run goes on; a branch
//     that would keep one active segment ends with the insufficient-segments
//     report and exit status 1;
//   - on a sloped branch the bottoms above the new surface layer are
//     lowered, one warning record each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/outputs/run_end.h"
#include "driver/state/model.h"
#include "hydro_decks.h"
#include "layer_decks.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kRel = 1e-12;
constexpr double kStep = 60.0 / kSecondsPerDay;  // days, the largest step of the decks

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string snapshot_of(const TempDir& dir, const HydroDeck& d) {
    return dir.get(trimmed(d.deck.text("SNAPSHOT_FILE", {1})));
}

std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) lines.push_back(line);
    return lines;
}

std::string day_text(double day) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", day);
    return buf;
}

// A layer stage that moved the surface layer or the first active segment.
struct Change {
    int kt_before = 0, kt_after = 0;
    int cus_before = 0, cus_after = 0;
    int nit = 0;
    double jday = 0.0;     // the day at the start of the step, as its records give it
    double end_day = 0.0;  // the day at its end, whose surface the decision looks at
    double heat_before = 0.0, heat_after = 0.0;
    double account_before = 0.0, account_after = 0.0;
    double volume_before = 0.0, volume_after = 0.0;
    double leaving_heat = 0.0, leaving_volume = 0.0;  // of the segments that left, before the stage
    double joining_heat = 0.0, joining_volume = 0.0;  // of the segments that joined, after it
    bool mixed = false;  // the two rows of some merged or split pair held two temperatures
};

struct LayerRun {
    std::vector<Change> changes;
    double worst_heat = 0.0;    // change of the heat across a layer stage less that of the account, relative
    double worst_volume = 0.0;  // relative change of the volume across a layer stage, less what left or joined
    double worst_carried = 0.0; // relative error of the volume against the boundary flows after a step
    double worst_level = 0.0;   // m, the rise of the mean level against the carried volume over the area
    double worst_ramp = 0.0;    // m, the same against the volume of the ramped flow, integrated by hand
    int steps = 0;
    std::unique_ptr<Model> model;
};

// Runs the deck in dir with the probes. `flow` gives the flow into the
// basin in the step just taken (negative out of it), `q` the flow of the
// deck after its ramp (positive in), `area` the plan area of the basin;
// without a flow the volume is not followed through the steps (segments
// leave and take their water with them).
LayerRun run_layers(const TempDir& dir, double (*flow)(const Model&), double q = 0.0, double area = 0.0) {
    LayerRun run;
    Change pending;
    std::vector<double> segment_heats, segment_volumes;
    double v0 = 0.0, level0 = 0.0, carried = 0.0, elapsed = 0.0;
    StageProbes p;
    p.after_start = [&](const Model& m) {
        v0 = active_volume(m, 1);
        level0 = mean_surface_elevation(m, 1);
        elapsed = m.run.ELAPSED_SEC;
    };
    p.before_layers = [&](const Model& m) {
        const Grid& g = m.grid;
        pending = {};
        pending.kt_before = g.KTWB(1);
        pending.cus_before = g.CUS(1);
        pending.nit = m.run.NIT;
        pending.jday = m.run.JDAY;
        pending.end_day = (m.run.ELAPSED_SEC + m.run.DLT) / kSecondsPerDay;
        pending.heat_before = active_heat(m, 1);
        pending.account_before = m.bal.BR_INITIAL_ENERGY(1);
        pending.volume_before = active_volume(m, 1);
        segment_heats.assign(static_cast<std::size_t>(m.dim.NSEGMENT + 1), 0.0);
        segment_volumes.assign(static_cast<std::size_t>(m.dim.NSEGMENT + 1), 0.0);
        const int kt = g.KTWB(1);
        for (int i = g.CUS(1); i <= g.BR_LAST_SEG(1); ++i) {
            segment_heats[static_cast<std::size_t>(i)] = segment_heat(m, 1, i);
            segment_volumes[static_cast<std::size_t>(i)] = segment_volume(m, 1, i);
            if (kt < g.BOTTOM_LAYER(i) && m.heat.T2(kt, i) != m.heat.T2(kt + 1, i)) pending.mixed = true;
        }
    };
    p.after_layers = [&](const Model& m) {
        pending.kt_after = m.grid.KTWB(1);
        pending.cus_after = m.grid.CUS(1);
        pending.heat_after = active_heat(m, 1);
        pending.account_after = m.bal.BR_INITIAL_ENERGY(1);
        pending.volume_after = active_volume(m, 1);
        for (int i = pending.cus_before; i < pending.cus_after; ++i) {
            pending.leaving_heat += segment_heats[static_cast<std::size_t>(i)];
            pending.leaving_volume += segment_volumes[static_cast<std::size_t>(i)];
        }
        for (int i = pending.cus_after; i < pending.cus_before; ++i) {
            pending.joining_heat += segment_heat(m, 1, i);
            pending.joining_volume += segment_volume(m, 1, i);
        }
        const double heat =
            (pending.heat_after - pending.heat_before) - (pending.account_after - pending.account_before);
        const double volume =
            pending.volume_after - (pending.volume_before - pending.leaving_volume + pending.joining_volume);
        run.worst_heat = std::max(run.worst_heat, std::abs(heat) / std::abs(pending.heat_before));
        run.worst_volume = std::max(run.worst_volume, std::abs(volume) / pending.volume_before);
        if (pending.kt_after != pending.kt_before || pending.cus_after != pending.cus_before)
            run.changes.push_back(pending);
    };
    p.after_step = [&](const Model& m) {
        ++run.steps;
        if (!flow) return;
        carried += flow(m) * (m.run.ELAPSED_SEC - elapsed);
        elapsed = m.run.ELAPSED_SEC;
        const double v = active_volume(m, 1);
        run.worst_carried = std::max(run.worst_carried, std::abs(v - v0 - carried) / v);
        const double rise = mean_surface_elevation(m, 1) - level0;
        run.worst_level = std::max(run.worst_level, std::abs(rise - carried / area));
        run.worst_ramp = std::max(run.worst_ramp, std::abs(rise - ramped_volume(q, m.run.JDAY) / area));
    };
    run.model = run_with_probes(dir.path(), p);
    return run;
}

double inflow_of_step(const Model& m) { return m.bnd.QIN(1); }
double outflow_of_step(const Model& m) { return -m.bnd.QOUT_TOTAL(1); }

// The day on which a flow ramped to kLayerDeckInflow over the first 0.1 day
// (4320 s, carrying 0.5 x 5 x 4320 m3) and then held has carried v m3: v / 5
// + 4320 seconds after the start day 1.
double day_of_volume(double v) { return 1.0 + (v / kLayerDeckInflow + 4320.0) / kSecondsPerDay; }

// A step takes the flow of its start: over the ramp, of 60 s steps, the
// model carries 0.5 x 5 m3/s x 60 s less than the integral, the flow of
// 30 s, 6e-4 m of level over the basin.
constexpr double kRampLagSeconds = 30.0;
constexpr double kRampLagLevel = 0.5 * kLayerDeckInflow * 60.0 / (5.0 * 1000.0 * 50.0);

// The decision looks at the surface at the end of a step: the first step
// that ends past the day the lowest surface passes its mark, at most one
// step after it. The lowest surface passes it up to kTilt after (fill,
// the basin leaning toward the inflow) or before (drain, toward the outlet)
// the mean level does.
constexpr double kTilt = 40.0 / kSecondsPerDay;

// Heat and volume across every layer stage, the volume against the flow
// of the deck (`flow` names it), and the mean level against it by hand.
void expect_kept_across_stages(const LayerRun& run, const std::string& flow) {
    EXPECT_LE(run.worst_heat, kRel) << "heat across a layer stage";
    EXPECT_LE(run.worst_volume, kRel) << "volume across a layer stage";
    EXPECT_LE(run.worst_carried, kRel) << "volume against the " << flow;
    EXPECT_LE(run.worst_level, 1e-9) << "m: the mean level against the " << flow << " over the area";
    EXPECT_NEAR(run.worst_ramp, kRampLagLevel, 1e-9) << "m: the mean level against the ramped " << flow << " by hand";
    std::printf("[ measured ] heat across stages %.2e, volume %.2e, against the %s %.2e, level %.2e m, "
                "ramp beyond its lag %.2e m\n",
                run.worst_heat, run.worst_volume, flow.c_str(), run.worst_carried, run.worst_level,
                run.worst_ramp - kRampLagLevel);
}

// ---------------------------------------------------------------------------

// 5 m3/s into 5 x 1000 m x 50 m: the level rises 2e-5 m/s. The surface
// starts 0.1 m below the top of layer 5 (KT 5). Every surface must stand more
// than 0.85 x 1 m above the top of layer 5 for layer 4 to be added: a rise
// of 0.95 m, 237500 m3, day 1 + (47500 + 4320) / 86400 = 1.59977; the
// surface then lies 0.15 m below the top of layer 4, and layer 3 follows
// 0.85 m above that top: a rise of 1.95 m, 487500 m3, day 2.17847. The mean
// level reaches each mark first (30 s later in the model, which takes the
// ramped inflow of each step at its start); the lowest surface, which the
// decision takes, a little later.
TEST(LayerDecks, AFilledBasinAddsTwoLayersOnThePredictedDaysKeepingVolumeAndHeat) {
    TempDir dir;
    const HydroDeck deck = write_flow_deck(dir.path(), fill_plan(1.3));
    const double area = 5.0 * 1000.0 * 50.0;
    const LayerRun run = run_layers(dir, inflow_of_step, kLayerDeckInflow, area);
    ASSERT_TRUE(run.model->run.RUN_FINISHED);

    ASSERT_EQ(run.changes.size(), 2u);
    const double predicted[] = {day_of_volume(0.95 * area) + kRampLagSeconds / kSecondsPerDay,
                                day_of_volume(1.95 * area) + kRampLagSeconds / kSecondsPerDay};
    EXPECT_NEAR(predicted[0], 1.59977 + 30.0 / kSecondsPerDay, 1e-5);
    EXPECT_NEAR(predicted[1], 2.17847 + 30.0 / kSecondsPerDay, 1e-5);
    for (std::size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const Change& c = run.changes[n];
        EXPECT_EQ(c.kt_before, 5 - static_cast<int>(n));
        EXPECT_EQ(c.kt_after, 4 - static_cast<int>(n));
        EXPECT_EQ(c.cus_after, c.cus_before);
        EXPECT_GE(c.end_day, predicted[n]);
        EXPECT_LE(c.end_day, predicted[n] + kStep + kTilt);
        EXPECT_EQ(c.account_after, c.account_before);
        std::printf("[ measured ] addition %zu: end of step day %.6f, predicted %.6f, after it by %.1f s\n", n + 1,
                    c.end_day, predicted[n], (c.end_day - predicted[n]) * kSecondsPerDay);
    }
    EXPECT_EQ(run.model->grid.KTWB(1), 3);
    expect_kept_across_stages(run, "inflow");

    // The records as the snapshot file holds them: an empty line, then the
    // line between two runs of 13 asterisks.
    const std::string snapshot = snapshot_of(dir, deck);
    for (std::size_t n = 0; n < 2; ++n) {
        const Change& c = run.changes[n];
        const std::string stars(13, '*');
        const std::string line = " " + stars + "   Add layer " + std::to_string(c.kt_after) + " at Julian day = " +
                                 day_text(c.jday) + "    NIT = " + std::to_string(c.nit) + stars;
        EXPECT_NE(snapshot.find("\n\n" + line + "\n"), std::string::npos) << line;
    }
    const std::vector<LayerRecord> records = layer_records(snapshot);
    ASSERT_EQ(records.size(), 2u);
    for (std::size_t n = 0; n < 2; ++n) {
        EXPECT_EQ(records[n].kind, "add layer");
        EXPECT_EQ(records[n].first, run.changes[n].kt_after);
        EXPECT_NEAR(records[n].day, run.changes[n].jday, 5e-4);
        EXPECT_EQ(records[n].nit, run.changes[n].nit);
    }
}

// The outlet draws 5 m3/s out of the same basin, its surface on the top of
// layer 2 (KT 2). Layer 2 is given up when the lowest surface lies more
// than 0.6 x 1 m below its top: a fall of 0.6 m, 150000 m3, day 1 + (30000
// + 4320) / 86400 = 1.39722; the surface is then 0.4 m above the top of
// layer 3, which is given up at 0.6 m below its top: a fall of 1.6 m,
// 400000 m3, day 1.97593, each 30 s later in the model. The outlet draws
// the downstream end down first, so the lowest surface passes each mark
// before the mean level does.
TEST(LayerDecks, ADrainedBasinGivesUpTwoLayersOnThePredictedDaysKeepingVolumeAndHeat) {
    TempDir dir;
    const HydroDeck deck = write_flow_deck(dir.path(), drain_plan(1.1));
    const double area = 5.0 * 1000.0 * 50.0;
    const LayerRun run = run_layers(dir, outflow_of_step, -kLayerDeckInflow, area);
    ASSERT_TRUE(run.model->run.RUN_FINISHED);

    ASSERT_EQ(run.changes.size(), 2u);
    const double predicted[] = {day_of_volume(0.6 * area) + kRampLagSeconds / kSecondsPerDay,
                                day_of_volume(1.6 * area) + kRampLagSeconds / kSecondsPerDay};
    EXPECT_NEAR(predicted[0], 1.39722 + 30.0 / kSecondsPerDay, 1e-5);
    EXPECT_NEAR(predicted[1], 1.97593 + 30.0 / kSecondsPerDay, 1e-5);
    for (std::size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const Change& c = run.changes[n];
        EXPECT_EQ(c.kt_before, 2 + static_cast<int>(n));
        EXPECT_EQ(c.kt_after, 3 + static_cast<int>(n));
        EXPECT_EQ(c.cus_after, c.cus_before);
        EXPECT_TRUE(c.mixed) << "the merge mixes two temperatures";
        EXPECT_LE(c.end_day, predicted[n] + kStep);
        EXPECT_GE(c.end_day, predicted[n] - kTilt);
        EXPECT_EQ(c.account_after, c.account_before);
        std::printf("[ measured ] subtraction %zu: end of step day %.6f, predicted %.6f, after it by %.1f s\n", n + 1,
                    c.end_day, predicted[n], (c.end_day - predicted[n]) * kSecondsPerDay);
    }
    EXPECT_EQ(run.model->grid.KTWB(1), 4);
    expect_kept_across_stages(run, "outflow");

    const std::string snapshot = snapshot_of(dir, deck);
    for (std::size_t n = 0; n < 2; ++n) {
        const Change& c = run.changes[n];
        const std::string stars(13, '*');
        const std::string line = " " + stars + "Subtract layer " + std::to_string(c.kt_before) + " at Julian day = " +
                                 day_text(c.jday) + " NIT = " + std::to_string(c.nit) + " " + stars;
        EXPECT_NE(snapshot.find("\n\n" + line + "\n"), std::string::npos) << line;
    }
    const std::vector<LayerRecord> records = layer_records(snapshot);
    ASSERT_EQ(records.size(), 2u);
    for (std::size_t n = 0; n < 2; ++n) {
        EXPECT_EQ(records[n].kind, "subtract layer");
        EXPECT_EQ(records[n].first, run.changes[n].kt_before) << "the layer given up";
        EXPECT_EQ(records[n].nit, run.changes[n].nit);
    }
}

// The run above stage by stage with its probes ends in the state of the
// same deck run by the time loop itself, bit for bit: the probes see the
// pass the model runs.
TEST(LayerDecks, AProbedRunEndsInTheStateOfThePlainRun) {
    TempDir a, b;
    write_flow_deck(a.path(), drain_plan(0.5));
    write_flow_deck(b.path(), drain_plan(0.5));
    const auto probed = run_with_probes(a.path(), {});
    const auto plain = run_plainly(b.path());
    ASSERT_EQ(probed->run.NIT, plain->run.NIT);
    EXPECT_EQ(probed->grid.KTWB(1), 3) << "a layer was given up";
    EXPECT_EQ(probed->grid.KTWB(1), plain->grid.KTWB(1));
    const auto same = [](const auto& x, const auto& y) {
        return std::equal(x.begin(), x.end(), y.begin(), [](double p, double q) { return same_bits(p, q); });
    };
    EXPECT_TRUE(same(probed->hyd.Z, plain->hyd.Z));
    EXPECT_TRUE(same(probed->hyd.U, plain->hyd.U));
    EXPECT_TRUE(same(probed->heat.T2, plain->heat.T2));
    EXPECT_TRUE(same(probed->grid.SURFACE_AREA_NEW, plain->grid.SURFACE_AREA_NEW));
    EXPECT_TRUE(same_bits(probed->bal.BR_INITIAL_ENERGY(1), plain->bal.BR_INITIAL_ENERGY(1)));
}

// A bed rising upstream: the first segment holds layer 2 only, the second
// layers 2 and 3, the last two layers 2 to 7. When layer 2 is given up the
// first segment has no layer left and leaves; when layer 3 is, the second
// does, and two segments stay (one more than the fewest a branch may keep).
// Each leaves with its heat, which comes out of the energy account, so that
// the heat of the active cells and the account change alike; the run goes
// on to its end.
TEST(LayerDecks, UpstreamSegmentsLeftWithTooFewLayersLeaveAndTheRunGoesOn) {
    TempDir dir;
    const HydroDeck deck = write_flow_deck(dir.path(), shelf_plan(0.9, {1, 2, 6, 6}));
    const LayerRun run = run_layers(dir, nullptr);
    ASSERT_TRUE(run.model->run.RUN_FINISHED);
    EXPECT_FALSE(dir.exists("zv.err")) << "a normal end";

    ASSERT_EQ(run.changes.size(), 2u);
    const int first = deck.branch_first_segment(1);
    for (std::size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const Change& c = run.changes[n];
        EXPECT_EQ(c.kt_after, c.kt_before + 1);
        EXPECT_EQ(c.cus_before, first + static_cast<int>(n));
        EXPECT_EQ(c.cus_after, first + static_cast<int>(n) + 1);
        EXPECT_GT(c.leaving_heat, 0.0);
        // What the active cells lost is what left, and the account lost it too.
        EXPECT_LE(std::abs((c.heat_after - c.heat_before) - (c.account_after - c.account_before)) / c.heat_before,
                  kRel);
        EXPECT_LE(std::abs((c.account_before - c.account_after) - c.leaving_heat) / c.heat_before, kRel);
    }
    EXPECT_LE(run.worst_heat, kRel) << "heat across a layer stage against the account";
    EXPECT_LE(run.worst_volume, kRel) << "volume across a layer stage, less what left";
    EXPECT_EQ(run.model->grid.CUS(1), first + 2);
    EXPECT_EQ(run.model->grid.BR_LAST_SEG(1) - run.model->grid.CUS(1) + 1, 2);

    const std::string snapshot = snapshot_of(dir, deck);
    const std::string segments_line = std::string(17, ' ') + " Subtract segments " + std::to_string(first) +
                                      " through " + std::to_string(first);
    EXPECT_NE(snapshot.find("\n\n" + segments_line + "\n"), std::string::npos) << segments_line;
    const std::vector<LayerRecord> records = layer_records(snapshot);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].kind, "subtract layer");
    EXPECT_EQ(records[0].first, 2);
    EXPECT_EQ(records[1].kind, "subtract segments");
    EXPECT_EQ(records[1].first, first);
    EXPECT_EQ(records[1].last, first);
    EXPECT_EQ(records[2].kind, "subtract layer");
    EXPECT_EQ(records[2].first, 3);
    EXPECT_EQ(records[3].kind, "subtract segments");
    EXPECT_EQ(records[3].first, first + 1);
    EXPECT_EQ(records[3].last, first + 1);
}

// The shelf drained as above and filled again: the outlet stops at day
// 1.70 and an inflow ramped to 5 m3/s over 0.05 day takes over. As the
// surface layer rises back through layers 3 and 2 the segments that left
// come back, one with each added layer, filled from the first active
// segment (its temperature, the level of its surface), and the heat they
// bring comes into the energy account.
TEST(LayerDecks, SegmentsComeBackWhenTheSurfaceLayerRisesAgain) {
    TempDir dir;
    FlowPlan plan = shelf_plan(1.45, {1, 2, 6, 6}, 0.0, 1.70);
    plan.inflow = {FlowSeries{{{1.0, 0.0}, {1.70, 0.0}, {1.75, kLayerDeckInflow}}, true}};
    const HydroDeck deck = write_flow_deck(dir.path(), plan);
    const LayerRun run = run_layers(dir, nullptr);
    ASSERT_TRUE(run.model->run.RUN_FINISHED);

    const int first = deck.branch_first_segment(1);
    ASSERT_EQ(run.changes.size(), 4u);
    const int kt[] = {3, 4, 3, 2}, cus[] = {first + 1, first + 2, first + 1, first};
    for (std::size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(run.changes[n].kt_after, kt[n]);
        EXPECT_EQ(run.changes[n].cus_after, cus[n]);
    }
    for (std::size_t n = 2; n < 4; ++n) {
        const Change& c = run.changes[n];
        EXPECT_GT(c.joining_heat, 0.0);
        EXPECT_LE(std::abs((c.account_after - c.account_before) - c.joining_heat) / c.heat_before, kRel);
    }
    EXPECT_EQ(run.model->grid.CUS(1), first);
    EXPECT_LE(run.worst_heat, kRel) << "heat across a layer stage against the account";
    EXPECT_LE(run.worst_volume, kRel) << "volume across a layer stage, less what left or joined";

    const std::string snapshot = snapshot_of(dir, deck);
    const std::string segments_line =
        std::string(17, ' ') + " Add segments " + std::to_string(first) + " through " + std::to_string(first);
    EXPECT_NE(snapshot.find("\n\n" + segments_line + "\n"), std::string::npos) << segments_line;
    const std::vector<LayerRecord> records = layer_records(snapshot);
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(records[4].kind, "add layer");
    EXPECT_EQ(records[4].first, 3);
    EXPECT_EQ(records[5].kind, "add segments");
    EXPECT_EQ(records[5].first, first + 1);
    EXPECT_EQ(records[5].last, first + 1);
    EXPECT_EQ(records[6].kind, "add layer");
    EXPECT_EQ(records[6].first, 2);
    EXPECT_EQ(records[7].kind, "add segments");
    EXPECT_EQ(records[7].first, first);
    EXPECT_EQ(records[7].last, first);
}

// Two segments, the first holding layer 2 only: when layer 2 is given up it
// leaves, and the branch would keep its last segment alone. The run ends
// with the insufficient-segments report in "zv.err", the abnormal-end line
// on the console and exit status 1. The fall of 0.6 m over 2 x 1000 m x
// 50 m takes 60000 m3: day 1 + (12000 + 4320) / 86400 = 1.1889, a little
// earlier at the outlet; the lowest surface lies in the downstream segment,
// whose bottom is layer 7.
TEST(LayerDecks, ABranchThatWouldKeepOneSegmentEndsTheRunWithTheInsufficientSegmentsReport) {
    TempDir dir;
    const HydroDeck deck = write_flow_deck(dir.path(), shelf_plan(0.5, {1, 6}));
    std::string console;
    EXPECT_EQ(run_zv(dir, console), 1);
    EXPECT_NE(console.find(std::string(kAbnormalTermination)), std::string::npos) << console;
    const std::string err = dir.get("zv.err");
    const std::vector<std::string> lines = lines_with(err, "");
    ASSERT_EQ(lines.size(), 3u) << err;
    EXPECT_EQ(lines[0], "Fatal error - insufficient segments in branch 1");
    double day = 0.0;
    int layer = 0;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "Julian day = %lf water surface layer = %d", &day, &layer), 2) << lines[1];
    EXPECT_EQ(layer, 3);
    EXPECT_NEAR(day, 1.1889, 0.006);
    const int last = deck.branch_last_segment(1);
    EXPECT_EQ(lines[2], "Minimum water surface located at segment " + std::to_string(last) +
                            " with a bottom layer at 7");
    EXPECT_EQ(lines_with(snapshot_of(dir, deck), "Subtract layer 2").size(), 1u);
    EXPECT_TRUE(lines_with(snapshot_of(dir, deck), "Subtract segments").empty()) << "the run stopped before";
}

// A sloped branch whose first segment holds layer 2 only: when layer 2 is
// given up, its bottom and that of the boundary segment upstream of it lie
// above the new surface layer 3 and are lowered to it, one record each; the
// segment stays. The outlet stops soon after, while the first segment
// still holds water.
TEST(LayerDecks, OnASlopedBranchEachBottomAboveTheNewSurfaceLayerIsLoweredWithOneRecord) {
    TempDir dir;
    const HydroDeck deck = write_flow_deck(dir.path(), shelf_plan(0.6, {1, 6, 6, 6, 6}, 1e-5, 1.45));
    const LayerRun run = run_layers(dir, nullptr);
    ASSERT_TRUE(run.model->run.RUN_FINISHED);
    ASSERT_EQ(run.changes.size(), 1u);
    const Change& c = run.changes[0];
    EXPECT_EQ(c.kt_after, 3);
    EXPECT_EQ(c.cus_after, c.cus_before) << "the lowered segment stays";
    EXPECT_LE(run.worst_heat, kRel) << "heat across a layer stage against the account";
    // The cell below the bed that the first segment's surface cell now
    // spans joins with its heat: 0.01 m of fill width x 1 m x 1000 m.
    EXPECT_GT(c.account_after, c.account_before);

    const int first = deck.branch_first_segment(1);
    const Grid& g = run.model->grid;
    EXPECT_EQ(g.BOTTOM_LAYER(first - 1), 3);
    EXPECT_EQ(g.BOTTOM_LAYER(first), 3);
    EXPECT_EQ(g.BOTTOM_LAYER(first + 1), 7);
    const std::vector<std::string> lowered = lines_with(dir.get("zv.wrn"), "Lowering segment");
    ASSERT_EQ(lowered.size(), 2u);
    for (int n = 0; n < 2; ++n) {
        char expected[160];
        std::snprintf(expected, sizeof expected, "Lowering segment %8d on iteration %8d at Julian day %.3f",
                      first - 1 + n, c.nit, c.jday);
        EXPECT_EQ(lowered[static_cast<std::size_t>(n)], expected);
    }
}

}  // namespace
}  // namespace zv::test
