// Outlet structures in running models, on written flow decks stepped in the
// test's own process so that every accepted step can be read: water that
// flows in and out through a structure at the downstream end keeps the
// level and the volume the two flows give, a branch fed by another's
// structures takes all of its outflow, and a structure that ran backwards
// leaves no reverse inflow behind once its flow has turned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/startup/startup.h"
#include "driver/state/model.h"
#include "driver/step/time_loop.h"
#include "hydro_decks.h"
#include "input_file_writers.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

// Starts the model on the deck in dir and takes every step to the end day,
// calling after_step with the model and the length of the step just taken.
void run_steps(const TempDir& dir, const std::function<void(const Model&, double)>& after_step,
               const std::function<void(const Model&)>& at_start = {}) {
    ScopedCurrentDir here(dir.path());
    auto m = std::make_unique<Model>();
    start_up(*m);
    if (at_start) at_start(*m);
    while (!m->run.RUN_FINISHED) {
        const double before = m->run.ELAPSED_SEC;
        time_step(*m);
        after_step(*m, m->run.ELAPSED_SEC - before);
    }
}

// The surface deviations Z of every segment (index i at [i]).
std::vector<double> surface_of(const Model& m) {
    std::vector<double> z = {0.0};
    z.insert(z.end(), m.hyd.Z.begin(), m.hyd.Z.end());
    return z;
}

// How much the water of branch jb has grown since the surface deviations z0:
// with the surface inside one layer of constant width, the surface cell of
// segment i gains SEG_LENGTH x CELL_WIDTH x (z0 - Z) and no other cell
// changes. Summing the differences of Z rather than differencing the
// volumes keeps the round-off of the whole basin's volume out.
double volume_gain(const Model& m, int jb, const std::vector<double>& z0) {
    const Grid& g = m.grid;
    const int kt = g.KTWB(jb);  // one branch to a waterbody
    double v = 0.0;
    for (int i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i)
        v += g.SEG_LENGTH(i) * g.CELL_WIDTH(kt, i) * (z0[static_cast<std::size_t>(i)] - m.hyd.Z(i));
    return v;
}

// The largest relative error of a quantity over a run, with its day.
struct Worst {
    double error = 0.0, day = 0.0;
    void take(double e, double d) {
        if (!(e <= error)) *this = {e, d};
    }
};

// One basin of 20 segments of 1 km and 10 layers of 1 m, 50 m wide, the
// surface 0.1 m below the top of layer 2, 1 m3/s into the upstream end and a
// point sink at mid-depth at the downstream end.
FlowPlan flow_through_plan(const FlowSeries& outflow, double days) {
    FlowPlan p;
    p.run = {.days = days, .step_max = 60.0, .vector_interval = 0.0};
    p.surface_depth = 0.1;
    p.inflow = {FlowSeries::constant(1.0)};
    OutletStructure o;
    o.flow = outflow;
    p.outlets = {{o}};
    return p;
}

// Inflow and outflow equal: after the start-up surges (about Q / (b c) =
// 1 / (50 x 9.9) = 2 mm from either end) have run up and down the basin, the
// level stays where it started within a few millimetres, and the volume of
// the state never moves from the start by more than the round-off of the
// water that has passed through. The column is of one density, so the
// structure draws from every layer in proportion to its face area (the
// surface layer's at the level the step started from) and the layer flows
// add up to its flow.
TEST(OutletDecks, InflowEqualToTheOutflowKeepsTheLevel) {
    TempDir dir;
    const HydroDeck deck = write_flow_deck(dir.path(), flow_through_plan(FlowSeries::constant(1.0), 1.0));
    const int sd = deck.last_segment(), kb = deck.shape.layers + 1;
    double elapsed = 0.0, through = 0.0, balance = 0.0, largest_late = 0.0, largest = 0.0;
    double surface_face = 0.0;  // SURFACE_AREA_FACE(sd) at the start of the step
    std::vector<double> z0;
    Worst volume, by_area;
    int steps = 0;
    run_steps(
        dir,
        [&](const Model& m, double dlt) {
            ++steps;
            elapsed += dlt;
            ASSERT_EQ(m.grid.KTWB(1), 2);
            ASSERT_EQ(m.bnd.QIN(1), 1.0);
            ASSERT_NEAR(m.bnd.QOUT_TOTAL(1), 1.0, 1e-15);
            double area = surface_face, layers = 0.0;
            for (int k = 2; k <= kb; ++k) area += k > 2 ? m.grid.BHR(k, sd) : 0.0;
            for (int k = 2; k <= kb; ++k) {
                const double a = k == 2 ? surface_face : m.grid.BHR(k, sd);
                by_area.take(std::abs(m.bnd.QOUT(k, 1) - 1.0 * a / area), m.run.JDAY);
                layers += m.bnd.QOUT(k, 1);
            }
            EXPECT_NEAR(layers, 1.0, 1e-15);
            surface_face = m.grid.SURFACE_AREA_FACE(sd);
            through += m.bnd.QIN(1) * dlt;
            balance += (m.bnd.QIN(1) - m.bnd.QOUT_TOTAL(1)) * dlt;
            volume.take(std::abs(volume_gain(m, 1, z0) - balance) / through, m.run.JDAY);
            for (int i = deck.first_segment(); i <= deck.last_segment(); ++i) {
                const double dz = std::abs(m.hyd.Z(i) - z0[static_cast<std::size_t>(i)]);
                largest = std::max(largest, dz);
                if (elapsed > 0.25 * 86400.0) largest_late = std::max(largest_late, dz);
            }
        },
        [&](const Model& m) {
            z0 = surface_of(m);
            surface_face = m.grid.SURFACE_AREA_FACE(sd);
        });
    ASSERT_GE(steps, 1440);
    EXPECT_LE(by_area.error, 1e-15) << "layer flows against the face areas on day " << by_area.day;
    EXPECT_LE(volume.error, 1e-12) << "volume against the flows on day " << volume.day;
    EXPECT_LE(largest, 5e-3) << "the surges of the start";
    EXPECT_LE(largest_late, 1e-3) << "after a quarter of a day";
}

// An outflow that differs from the inflow, held and switched: 0.5, then
// 1.6, then 1.0 m3/s against the inflow of 1 m3/s. The volume of the state
// follows the time integral of inflow minus outflow to round-off, and the
// outflow leaves through the layers of the last segment (QOUT_TOTAL is the
// structure's flow of the step). The integral is the plan's, 0.1 day at
// +0.5 and 0.1 day at -0.6 m3/s, to within the one second by which a step
// runs past the day of a new record: +1.1 m3 at the first switch, -0.6 at
// the second.
TEST(OutletDecks, VolumeFollowsTheIntegralOfInflowMinusOutflow) {
    FlowSeries out;
    out.records = {{1.0, 0.5}, {1.1, 1.6}, {1.2, 1.0}};
    TempDir dir;
    const FlowPlan plan = flow_through_plan(out, 0.3);
    write_flow_deck(dir.path(), plan);
    double through = 0.0, balance = 0.0, highest = 0.0, day = 1.0;
    std::vector<double> z0;
    Worst volume;
    run_steps(
        dir,
        [&](const Model& m, double dlt) {
            ASSERT_EQ(m.grid.KTWB(1), 2);
            // The flow of the pass is the series' flow on the day the step began.
            EXPECT_NEAR(m.bnd.QOUT_TOTAL(1), out.at(day), 1e-14) << "step from day " << day;
            day = m.run.JDAY;
            double layers = 0.0;
            for (int k = 1; k <= m.dim.NLAYER; ++k) layers += m.bnd.QOUT(k, 1);
            EXPECT_NEAR(layers, m.bnd.QOUT_TOTAL(1), 1e-14);
            through += (m.bnd.QIN(1) + m.bnd.QOUT_TOTAL(1)) * dlt;
            balance += (m.bnd.QIN(1) - m.bnd.QOUT_TOTAL(1)) * dlt;
            highest = std::max(highest, balance);
            volume.take(std::abs(volume_gain(m, 1, z0) - balance) / through, m.run.JDAY);
        },
        [&](const Model& m) { z0 = surface_of(m); });
    // 4320 m3 in, then 5184 m3 out.
    EXPECT_NEAR(highest, 0.1 * 0.5 * 86400.0 + 0.5, 1e-6);
    EXPECT_NEAR(balance, (0.1 * 0.5 - 0.1 * 0.6) * 86400.0 + 0.5, 1e-6);
    EXPECT_LE(volume.error, 1e-12) << "volume against the flows on day " << volume.day;
}

// Two basins, branch 2 fed at its upstream end by the structure of branch
// 1 (its upstream head the last segment of branch 1, negated): 1 m3/s into
// branch 1, its structure releases 0.8 m3/s into branch 2, whose own
// structure releases 0.6 m3/s. Branch 2 receives exactly what branch 1
// releases, and each basin's volume follows its own flows.
TEST(OutletDecks, ALinkedBranchTakesTheWholeOutflowOfTheBranchFeedingIt) {
    FlowPlan p;
    p.run = {.days = 0.25, .step_max = 60.0, .vector_interval = 0.0};
    p.waterbodies = 2;
    p.shape.segments = 10;
    p.inflow = {FlowSeries::constant(1.0)};
    OutletStructure release;
    release.flow = FlowSeries::constant(0.8);
    OutletStructure out;
    out.flow = FlowSeries::constant(0.6);
    p.outlets = {{release}, {out}};
    p.fed_by = {0, 1};
    TempDir dir;
    write_flow_deck(dir.path(), p);
    double b1 = 0.0, b2 = 0.0, through = 0.0;
    std::vector<double> z0;
    Worst one, two;
    run_steps(
        dir,
        [&](const Model& m, double dlt) {
            ASSERT_EQ(m.grid.BRANCH_LINK(1), 2);
            EXPECT_EQ(m.bnd.BR_STRUCTURE_INFLOW(2), m.bnd.QOUT_TOTAL(1));
            EXPECT_EQ(m.bnd.QIN(2), m.bnd.QOUT_TOTAL(1));
            EXPECT_NEAR(m.bnd.QOUT_TOTAL(1), 0.8, 1e-15);
            EXPECT_NEAR(m.bnd.QOUT_TOTAL(2), 0.6, 1e-15);
            b1 += (m.bnd.QIN(1) - m.bnd.QOUT_TOTAL(1)) * dlt;
            b2 += (m.bnd.QIN(2) - m.bnd.QOUT_TOTAL(2)) * dlt;
            through += m.bnd.QIN(1) * dlt;
            one.take(std::abs(volume_gain(m, 1, z0) - b1) / through, m.run.JDAY);
            two.take(std::abs(volume_gain(m, 2, z0) - b2) / through, m.run.JDAY);
        },
        [&](const Model& m) {
            EXPECT_TRUE(m.grid.UP_STRUCTURE_FED(2));
            z0 = surface_of(m);
        });
    EXPECT_LE(one.error, 1e-12) << "branch 1 on day " << one.day;
    EXPECT_LE(two.error, 1e-12) << "branch 2 on day " << two.day;
}

// Two basins, waterbody 1 at 10 C and waterbody 2 at 20 C, and a transfer
// received by branch 2. The structure of branch 1 (not the transfer source)
// runs backwards for the first 0.05 day, drawing water of 20 C from branch 2
// into its downstream end, and then releases. While it runs backwards the
// downstream boundary cells of branch 1 hold 20 C and branch 2 takes no
// inflow at its upstream end; once it releases, those cells hold the water
// of the last segment again and branch 2 takes its inflow again: no reverse
// inflow stays frozen in place. The water drawn in warms the last segment of
// branch 1, which stays between the two temperatures (heat exchange is off).
TEST(OutletDecks, AStructureThatRanBackwardsLeavesNoReverseInflowBehind) {
    FlowPlan p;
    p.run = {.days = 0.15, .step_max = 60.0, .vector_interval = 0.0};
    p.waterbodies = 2;
    p.shape.segments = 10;
    p.surface_depth = 0.15;
    p.temperature = {10.0, 20.0};
    p.inflow = {FlowSeries::constant(0.3), FlowSeries::constant(0.3)};
    OutletStructure o;
    o.flow.records = {{1.0, -0.3}, {1.05, 0.3}};
    p.outlets = {{o}, {}};
    p.transfer.receiving = 2;
    TempDir dir;
    const HydroDeck deck = write_flow_deck(dir.path(), p);
    const int boundary = deck.branch_last_segment(1) + 1;
    int backwards = 0, released = 0;
    double day = 1.0;
    std::vector<double> last_before(static_cast<std::size_t>(deck.shape.layers + 2), 10.0);
    run_steps(dir, [&](const Model& m, double) {
        SCOPED_TRACE(day);
        const bool reverse = m.bnd.QOUT_TOTAL(1) < 0.0;
        EXPECT_EQ(m.bnd.DOWN_REVERSE_INFLOW(1), reverse);
        EXPECT_EQ(m.bnd.TRANSFER_IN_REVERSE(2), reverse);
        EXPECT_EQ(m.bnd.QIN(2), reverse ? 0.0 : 0.3);
        for (int k = 2; k <= deck.shape.layers + 1; ++k) {
            // Branch 2 keeps 20 C to round-off: it loses water at its own
            // temperature. Released, the boundary cells take the last
            // segment's temperature of the start of the step.
            const double last = m.hyd.T_HEAT(k, boundary - 1);
            const auto at = static_cast<std::size_t>(k);
            if (reverse)
                EXPECT_NEAR(m.hyd.T_HEAT(k, boundary), 20.0, 1e-12) << "layer " << k;
            else
                EXPECT_EQ(m.hyd.T_HEAT(k, boundary), last_before[at]) << "layer " << k;
            EXPECT_GE(last, 10.0) << "layer " << k;
            EXPECT_LE(last, 20.0) << "layer " << k;
            last_before[at] = last;
        }
        (reverse ? backwards : released) += 1;
        day = m.run.JDAY;
    });
    EXPECT_GE(backwards, 60);
    EXPECT_GE(released, 60);
}

}  // namespace
}  // namespace zv::test
