// The culvert barrel solver and the culvert driver's rules, on one culvert
// between fixed levels.
//
// Steady flow through a full, level barrel. With the velocity V the same at
// all four velocity nodes, the momentum rows summed over the nodes give
// (the depth differences telescope from node 0 to node 8, 4/3 of the
// barrel length; the upwind advection leaves only V^2 / dx at the first
// node, with the velocity beyond the entrance 0):
//   dH = V^2 / g + (4/3) (n^2 L V^2 / R^(4/3) + K V^2 / (2 g)),   R = D / 4.
// For D = 1, L = 30, n = 0.013, K = 1.5, dH = 0.5:
//   n^2 L / R^(4/3) = 0.00507 / 0.157490 = 0.032193; K / 2g = 0.076453;
//   1/g + (4/3)(0.108646) = 0.101937 + 0.144862 = 0.246799;
//   V = sqrt(0.5 / 0.246799) = 1.42335 m/s, Q = V pi / 4 = 1.11789 m^3/s.
// A textbook culvert with entrance and exit losses in K and friction over L,
// dH = (1 + K) V^2 / 2g + n^2 L V^2 / R^(4/3), gives V = 2.145, Q = 1.685:
// the scheme's entrance term (a full velocity head V^2 / g) and its friction
// over 4/3 of the barrel make it carry about two thirds of that.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "driver/state/model_constants.h"
#include "driver/state/service_storage_culvert.h"
#include "hydraulics/culvert_barrel.h"
#include "hydraulics/culvert_driver.h"
#include "hydraulics/culvert_numerics.h"

namespace {

using zv::CulvertBarrel;

struct OneCulvert {
    zv::CulvertSolverStorage w;
    zv::Array<double, 1> depth, depth_old, velocity, velocity_old;
    double last_substep = 0.0, last_flow = 0.01, max_speed = 0.01;
    bool first = true, dry = true;
    OneCulvert() {
        for (auto* a : {&w.DEPTH, &w.DEPTH_OLD, &w.VELOCITY, &w.VELOCITY_OLD, &w.VELOCITY_PREDICTED,
                        &w.VELOCITY_MEAN, &w.HYDRAULIC_RADIUS, &w.FLOW_AREA, &w.TOP_WIDTH, &w.FRICTION,
                        &w.PROFILE, &w.RHS, &w.NODE_FLOW, &w.MEAN_AREA, &w.ROW_SCALE, &w.PIVOT_WORK,
                        &w.SOLUTION_WORK, &depth, &depth_old, &velocity, &velocity_old})
            a->allocate(zv::CULVERT_MAX_SIZE);
        w.PIVOT.allocate(zv::CULVERT_MAX_SIZE);
        w.MATRIX.allocate(zv::CULVERT_MAX_SIZE, zv::CULVERT_MAX_SIZE);
    }
    zv::BarrelStep step(const CulvertBarrel& b, double up, double down, double dt) {
        zv::CulvertColumn c{depth.view(), depth_old.view(), velocity.view(), velocity_old.view(), last_substep,
                            last_flow, max_speed, first, dry};
        return zv::culvert_barrel_step(b, up, down, dt, c, w);
    }
    // Many sub-steps at the Courant step of the speed reached.
    double run(const CulvertBarrel& b, double up, double down, int steps) {
        const double dx = b.length / 3.0;
        double q = 0.0;
        for (int s = 0; s < steps; ++s) {
            const double dt = max_speed > 0.0 ? std::min(0.8 * dx / max_speed, 5.0) : 5.0;
            q = step(b, up, down, dt).flow;
        }
        return q;
    }
};

constexpr CulvertBarrel kLevelBarrel{1.0, 30.0, 0.0, 0.0, 0.013, 1.5};

double scheme_steady_flow(const CulvertBarrel& b, double dh) {
    const double g = 9.81, r = b.diameter / 4.0;
    const double coef = 1.0 / g + (4.0 / 3.0) * (b.manning * b.manning * b.length / std::pow(r, 4.0 / 3.0) +
                                                 b.loss / (2.0 * g));
    return std::sqrt(dh / coef) * 3.14159265358979 / 4.0 * b.diameter * b.diameter;
}

TEST(CulvertBarrel, FullLevelBarrelReachesTheSchemesSteadyFlow) {
    OneCulvert c;
    const double q = c.run(kLevelBarrel, 2.5, 2.0, 3000);
    const double expected = scheme_steady_flow(kLevelBarrel, 0.5);
    EXPECT_NEAR(expected, 1.11789, 1e-4);
    EXPECT_NEAR(q, expected, 2e-3 * expected);
    // Steady: another hundred sub-steps change nothing beyond round-off.
    EXPECT_NEAR(c.run(kLevelBarrel, 2.5, 2.0, 100), q, 1e-9);
}

TEST(CulvertBarrel, SwappedLevelsReverseTheFlowAndEqualLevelsStop) {
    OneCulvert fwd, rev, still;
    const double qf = fwd.run(kLevelBarrel, 2.5, 2.0, 3000);
    const double qr = rev.run(kLevelBarrel, 2.0, 2.5, 3000);
    EXPECT_NEAR(qr, -qf, 1e-9);
    EXPECT_NEAR(still.run(kLevelBarrel, 2.2, 2.2, 200), 0.0, 1e-12);
}

// A sloping barrel running part full toward a low tail: the flow runs
// downhill and every depth stays inside the barrel or above it, positive.
TEST(CulvertBarrel, PartFullSlopingBarrelStaysPositive) {
    const CulvertBarrel b{1.0, 30.0, 1.0, 0.7, 0.013, 0.5};
    OneCulvert c;
    const double q = c.run(b, 1.6, 0.9, 2000);
    EXPECT_GT(q, 0.0);
    for (std::int32_t i = 2; i <= 6; i += 2) EXPECT_GT(c.depth(i), 0.0);
}

TEST(CulvertBarrel, FirstSolveStartsOnTheLineAtRest) {
    OneCulvert c;
    const zv::BoundaryDepths yb = zv::barrel_boundary_depths(kLevelBarrel, 0.8, 0.4);
    EXPECT_DOUBLE_EQ(yb.up, 0.8);
    EXPECT_DOUBLE_EQ(yb.down, 0.4);
    c.step(kLevelBarrel, 0.8, 0.4, 1.0);
    EXPECT_FALSE(c.first);
    EXPECT_FALSE(c.dry);
    EXPECT_TRUE(c.w.CULVERT_WARN_OPEN_DUE);
    EXPECT_EQ(c.last_substep, 1.0);
    // The previous depths are the line from 0.8 at node 0 to 0.4 at node 8:
    // 0.8 - k (0.4) / 4 at node 2k.
    for (std::int32_t k = 1; k <= 3; ++k) EXPECT_NEAR(c.depth_old(2 * k), 0.8 - 0.1 * k, 1e-15);
    for (std::int32_t i = 1; i <= 7; i += 2) EXPECT_EQ(c.velocity_old(i), 0.0);
}

// The sub-step rule: dx = 10 m, DLT = 30 s, speed 2 m/s gives the Courant
// step 4 s, and the last 6 s go in two halves.
TEST(CulvertDriver, SubStepsOfAStep) {
    std::vector<double> steps;
    double t = 0.0, dt = 99.0;
    while (t < 30.0 - zv::kCulvertEndTolerance) {
        dt = zv::culvert_substep(5, dt, 10.0, 2.0, 30.0 - t);
        steps.push_back(dt);
        t += dt;
    }
    EXPECT_EQ(steps, (std::vector<double>{4, 4, 4, 4, 4, 4, 3, 3}));
    EXPECT_EQ(zv::culvert_substep(0, 3.0, 10.0, 2.0, 30.0), 3.0);   // first step: the carried tenth
    EXPECT_EQ(zv::culvert_substep(5, 3.0, 10.0, 0.0, 17.5), 17.5);  // at rest: the rest at once
}

TEST(CulvertDriver, NoFlowTests) {
    const CulvertBarrel b{1.0, 30.0, 1.0, 0.5, 0.013, 0.5};
    struct Case {
        const char* what;
        CulvertBarrel barrel;
        double up, down;
        bool flows;
    };
    CulvertBarrel closed = b;
    closed.diameter = 0.0;
    const Case cases[] = {
        {"closed", closed, 3.0, 0.0, false},
        {"both within the margin", b, 1.0005, 1.0005, false},
        {"higher end 0.02 over its invert", b, 1.02 + 1e-12, 0.0, true},
        {"higher end below 0.02", b, 1.019, 0.0, false},
        {"downstream higher", b, 0.0, 1.2, true},
    };
    for (const Case& c : cases) EXPECT_EQ(zv::culvert_can_flow(c.barrel, c.up, c.down), c.flows) << c.what;
}

// Critical control: a free outfall below its invert is held at invert plus
// critical depth; both ends above their crowns take no control.
TEST(CulvertDriver, EndControl) {
    const CulvertBarrel b{1.0, 30.0, 1.0, 0.5, 0.013, 0.5};
    const zv::EndControl free = zv::culvert_end_control(b, 2.0, zv::free_outfall_level(0.5), 0.001);
    EXPECT_TRUE(free.critical);
    EXPECT_TRUE(free.at_down);
    EXPECT_NEAR(free.down, 0.5 + 0.01734, 0.001);
    EXPECT_EQ(free.up, 2.0);
    const zv::EndControl drowned = zv::culvert_end_control(b, 2.5, 1.6, 0.5);
    EXPECT_FALSE(drowned.critical);
    const zv::EndControl reverse = zv::culvert_end_control(b, 1.05, 1.8, 0.3);
    EXPECT_TRUE(reverse.critical);
    EXPECT_FALSE(reverse.at_down);
    EXPECT_LT(reverse.up, 1.0 + 1.0);
    EXPECT_EQ(reverse.down, 1.8);
    // A flow the full section cannot carry critically has no root: the
    // search returns a point about 78 diameters up, which as the outfall's
    // level would drive the flow back up the barrel; the driver holds it at
    // the crown.
    const zv::EndControl flood = zv::culvert_end_control(b, 2.0, zv::free_outfall_level(0.5), 100.0);
    EXPECT_TRUE(flood.critical);
    EXPECT_EQ(flood.down, 0.5 + 1.0);
    EXPECT_GT(zv::CULVERT_CRITICAL_DEPTH(100.0, 1.0), 70.0);
    // The outfall of an invert below -1 m is the invert itself, not -1 m.
    EXPECT_EQ(zv::free_outfall_level(-3.0), -3.0);
    EXPECT_EQ(zv::free_outfall_level(0.5), -1.0);
}

}  // namespace

#include "driver/state/model.h"
#include "input_file_writers.h"
#include "model_fixture.h"
#include "temp_dir.h"

namespace zv::test {
namespace {

// A frictionless level barrel between a deep upstream end (0.9 m) and an
// almost empty downstream end (0.001 m), stepped at 10 s, several times its
// Courant step: the third sub-step brings a depth to 0 or below, all three
// depths are replaced by the straight line between the end depths,
// 0.9 - k (10)(0.899) / 40 = 0.67525, 0.4505, 0.22575 at node 2k, and the
// sub-step writes one line to "culvert.wrn", which is opened once and stays
// open for the next warning (the fifth sub-step; the fourth, started from
// the line, keeps its depths positive).
TEST(CulvertWarnings, NonPositiveDepthsAreSmoothedAndReported) {
    Dimensions counts;
    counts.NWBODY = 1;
    counts.NBRANCH = 1;
    counts.NSEGMENT = 4;
    counts.NLAYER = 3;
    counts.NFAMP = 1;
    auto m = allocated_model(counts);
    CulvertArrays& s = m->culvert;
    s.CULVERT_DIAMETER = 1.0;
    s.CULVERT_LENGTH = 30.0;
    HydraulicElements& e = m->elem;
    TempDir dir;
    ScopedCurrentDir here(dir.path());
    double q = 0.0;
    const double day[] = {12.5, 12.625, 12.75, 12.875, 13.0};
    CULVERT_UNSTEADY_STEP(*m, 0.9, 0.001, q, 1, 10.0, day[0]);
    EXPECT_TRUE(m->culvert_solver.CULVERT_WARN_OPEN_DUE);
    CULVERT_UNSTEADY_STEP(*m, 0.9, 0.001, q, 1, 10.0, day[1]);
    EXPECT_FALSE(m->units.is_open(CULVERT_WARNING_UNIT));
    CULVERT_UNSTEADY_STEP(*m, 0.9, 0.001, q, 1, 10.0, day[2]);
    EXPECT_TRUE(m->units.is_open(CULVERT_WARNING_UNIT));
    EXPECT_FALSE(m->culvert_solver.CULVERT_WARN_OPEN_DUE);
    const double line[] = {0.67525, 0.4505, 0.22575};
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(e.CULVERT_DEPTH(2 * k, 1), line[k - 1], 1e-15) << k;
    EXPECT_TRUE(std::isfinite(q));
    CULVERT_UNSTEADY_STEP(*m, 0.9, 0.001, q, 1, 10.0, day[3]);
    CULVERT_UNSTEADY_STEP(*m, 0.9, 0.001, q, 1, 10.0, day[4]);
    m->units.close(CULVERT_WARNING_UNIT);
    EXPECT_EQ(dir.get("culvert.wrn"),
              "water levels for culvert   1 on Julian Day     12.750 are <= 0 - predictions have been smoothed\n"
              "water levels for culvert   1 on Julian Day     13.000 are <= 0 - predictions have been smoothed\n");
}

}  // namespace
}  // namespace zv::test
