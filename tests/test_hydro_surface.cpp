// The water-surface solution: the tridiagonal solve against hand-solved
// systems; the rows of a one-segment branch by hand; the volume change of a
// branch against its net flow (the rows telescope); still water staying
// still; the mirror image of a symmetric basin; surface-layer moves that keep
// the volume; head and chain-link boundary deviations; the layer-2 warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/core/array.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/message_files.h"
#include "driver/state/model.h"
#include "driver/step/hydrodynamics/surface_solution.h"
#include "model_fixture.h"
#include "input_file_writers.h"
#include "temp_dir.h"

namespace zv {
namespace {

constexpr double kRel = 1e-12;

// ---------------------------------------------------------------------------
// Tridiagonal solve

Array<double, 1> column(std::initializer_list<double> values, std::int32_t first, std::int32_t n) {
    Array<double, 1> a;
    a.allocate(n);
    std::int32_t i = first;
    for (double v : values) a(i++) = v;
    return a;
}

// Rows 2..4 of
//   | 4 -1  0 |       | 2 |                    | 1 |
//   |-2  5 -1 | x  =  | 5 |   solved by hand:  | 2 |
//   | 0 -3  6 |       |12 |                    | 3 |
// pivots 4, 5 - 2/4 = 4.5, 6 - 3/4.5; the unused corners hold 99.
TEST(SurfaceSolve, ThreeUnknownsByHand) {
    const auto lower = column({99.0, -2.0, -3.0}, 2, 5);
    const auto diagonal = column({4.0, 5.0, 6.0}, 2, 5);
    const auto upper = column({-1.0, -1.0, 99.0}, 2, 5);
    const auto rhs = column({2.0, 5.0, 12.0}, 2, 5);
    Array<double, 1> pivot, reduced, x;
    for (auto* a : {&pivot, &reduced, &x}) a->allocate(5);
    x.fill(-5.0);
    solve_tridiagonal(lower, diagonal, upper, rhs, pivot, reduced, x, 2, 4);
    EXPECT_NEAR(x(2), 1.0, 1e-14);
    EXPECT_NEAR(x(3), 2.0, 1e-14);
    EXPECT_NEAR(x(4), 3.0, 1e-14);
    EXPECT_EQ(pivot(3), 4.5);
    EXPECT_NEAR(pivot(4), 6.0 - 3.0 / 4.5, 1e-15);
    EXPECT_EQ(x(1), -5.0) << "outside the rows";
    EXPECT_EQ(x(5), -5.0) << "outside the rows";
}

// A non-symmetric system of four:
//   | 2 1  0 0 |       |  1  |          |  1  |
//   | 1 3 -1 0 | x  =  | -4  |   x  =   | -1  |
//   | 0 2  4 1 |       | 6.5 |          |  2  |
//   | 0 0 -1 2 |       | -1  |          | 0.5 |
// and one of a single unknown: 3 x = 1.5.
TEST(SurfaceSolve, FourUnknownsAndOne) {
    const auto lower = column({0.0, 1.0, 2.0, -1.0}, 1, 4);
    const auto diagonal = column({2.0, 3.0, 4.0, 2.0}, 1, 4);
    const auto upper = column({1.0, -1.0, 1.0, 0.0}, 1, 4);
    const auto rhs = column({1.0, -4.0, 6.5, -1.0}, 1, 4);
    Array<double, 1> pivot, reduced, x;
    for (auto* a : {&pivot, &reduced, &x}) a->allocate(4);
    solve_tridiagonal(lower, diagonal, upper, rhs, pivot, reduced, x, 1, 4);
    const double expected[] = {1.0, -1.0, 2.0, 0.5};
    for (std::int32_t i = 1; i <= 4; ++i) EXPECT_NEAR(x(i), expected[i - 1], 1e-14) << "row " << i;

    const auto d1 = column({3.0}, 1, 1);
    const auto r1 = column({1.5}, 1, 1);
    Array<double, 1> p1, q1, x1;
    for (auto* a : {&p1, &q1, &x1}) a->allocate(1);
    solve_tridiagonal(d1, d1, d1, r1, p1, q1, x1, 1, 1);
    EXPECT_EQ(x1(1), 0.5);
}

// ---------------------------------------------------------------------------
// Face sums of a branch of one segment: the face upstream of the segment is
// counted once, by the inflow (added later) at a flow end or by its own flow
// at a head end, never twice.

TEST(SurfaceFaceSums, OneSegmentRowsByHand) {
    constexpr std::int32_t nl = 4, ns = 3, kt = 2;
    Array<double, 2> u, rho, cell_area, bhr, src, mom, zero;
    for (auto* a : {&u, &rho, &cell_area, &bhr, &src, &mom, &zero}) a->allocate(nl, ns);
    Array<double, 1> surface_area, surface_area_face, qout, s, rhs, f;
    for (auto* a : {&surface_area, &surface_area_face, &s, &rhs, &f}) a->allocate(ns);
    qout.allocate(nl);
    Array<std::int32_t, 1> bottom, bottom_min;
    bottom.allocate(ns);
    bottom_min.allocate(ns);
    bottom.fill(3);
    bottom_min.fill(3);
    rho.fill(1000.0);
    // Face 1 (upstream of segment 2): U 0.05 and 0.02 through areas 10 and 8.
    u(2, 1) = 0.05;
    u(3, 1) = 0.02;
    surface_area_face(1) = 10.0;
    bhr(3, 1) = 8.0;
    // Face 2 (downstream): U 0.04 and 0.01 through areas 9 and 7.
    u(2, 2) = 0.04;
    u(3, 2) = 0.01;
    surface_area_face(2) = 9.0;
    bhr(3, 2) = 7.0;
    qout(2) = 0.3;
    qout(3) = 0.1;
    src(2, 2) = 0.02;
    src(3, 2) = 0.01;
    mom(2, 2) = 0.001;
    mom(3, 2) = 0.002;
    mom(2, 1) = 0.5;  // not a face of the segment's own row
    const FaceSumInputs in{.U = u, .RHO = rho, .SURFACE_AREA = surface_area, .CELL_AREA = cell_area,
                           .SURFACE_AREA_FACE = surface_area_face, .BHR = bhr, .CELL_SOURCE_FLOW = src,
                           .JUNCTION_MOMENTUM = mom, .QOUT = qout, .SHEAR_TERM = zero, .FRICTION_TERM = zero,
                           .HORIZ_ADVECTION_TERM = zero, .HORIZ_DIFFUSION_TERM = zero,
                           .PRESSURE_GRADIENT_TERM = zero, .SLOPE_TERM = zero, .BOTTOM_LAYER = bottom,
                           .BOTTOM_LAYER_MIN = bottom_min};
    // dlt = 10. Outflow end: (0.3 - 0.02 + 10 x 0.001) + (0.1 - 0.01 + 10 x 0.002) = 0.40;
    // head end downstream: (0.36 - 0.02 + 0.01) + (0.07 - 0.01 + 0.02) = 0.43;
    // a head upstream takes off its face flow 0.05 x 10 + 0.02 x 8 = 0.66.
    struct Case {
        const char* name;
        BranchEnds ends;
        double rhs;
    };
    const Case cases[] = {
        {"flow, flow", {.up_flow = true, .down_flow = true}, 0.40},
        {"head, flow", {.up_head = true, .down_flow = true}, 0.40 - 0.66},
        {"flow, head", {.up_flow = true, .down_head = true}, 0.43},
        {"head, head", {.up_head = true, .down_head = true}, 0.43 - 0.66},
    };
    for (const Case& c : cases) {
        s.fill(123.0);  // what an earlier layout of the branch left behind
        f.fill(4.0);
        face_sums(s, rhs, f, in, c.ends, kt, 2, 2, 10.0);
        EXPECT_NEAR(rhs(2), c.rhs, 1e-15) << c.name;
        if (!c.ends.up_head) {
            EXPECT_EQ(s(1), 0.0) << c.name << ": a flow end has no surface-slope flow";
            EXPECT_EQ(f(1), 0.0) << c.name << ": a flow end has no forcing";
        }
        if (!c.ends.down_head) {
            EXPECT_EQ(s(2), 0.0) << c.name;
            EXPECT_EQ(f(2), 0.0) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------
// A small basin built the way the grid geometry builds one: one waterbody,
// flat layers (top of layer K at EL(K) = EL(K+1) + H(K), EL(NL) = 0),
// every segment's surface in layer KT.

struct BasinPlan {
    std::vector<std::pair<std::int32_t, std::int32_t>> branches;  // first and last segment
    std::int32_t nsegment = 0;
    std::vector<double> h;  // layer thicknesses 1..NL
    std::int32_t kt = 2;
    std::function<double(std::int32_t, std::int32_t)> width;  // (k, i)
    std::function<std::int32_t(std::int32_t)> bottom;
    std::function<double(std::int32_t)> length;
    std::function<double(std::int32_t)> z;
    std::function<double(std::int32_t, std::int32_t)> rho;
    bool waterbody_per_branch = false;  // else one waterbody holds every branch
};

std::unique_ptr<Model> basin(const BasinPlan& p) {
    const std::int32_t nl = static_cast<std::int32_t>(p.h.size());
    const std::int32_t ns = p.nsegment;
    Dimensions d;
    d.NBRANCH = static_cast<std::int32_t>(p.branches.size());
    d.NWBODY = p.waterbody_per_branch ? d.NBRANCH : 1;
    d.NSEGMENT = ns;
    d.NLAYER = nl;
    d.NDATEMAX = 1;
    auto mp = test::allocated_model(d);
    Model& m = *mp;
    Grid& g = m.grid;
    Hydrodynamics& hy = m.hyd;
    for (std::int32_t jw = 1; jw <= d.NWBODY; ++jw) {
        g.KTWB(jw) = p.kt;
        g.WB_FIRST_BRANCH(jw) = p.waterbody_per_branch ? jw : 1;
        g.WB_LAST_BRANCH(jw) = p.waterbody_per_branch ? jw : d.NBRANCH;
        for (std::int32_t k = 1; k <= nl; ++k) g.LAYER_THICKNESS(k, jw) = p.h[k - 1];
        for (std::int32_t k = 1; k < nl; ++k) g.LAYER_CENTRE_DIST(k, jw) = 0.5 * (p.h[k - 1] + p.h[k]);
    }
    for (std::int32_t jb = 1; jb <= d.NBRANCH; ++jb) {
        g.BR_FIRST_SEG(jb) = g.CUS(jb) = p.branches[jb - 1].first;
        g.BR_LAST_SEG(jb) = p.branches[jb - 1].second;
        g.BR_SLOPE_FACTOR(jb) = 1.0;
    }
    const std::int32_t kt = p.kt;
    for (std::int32_t i = 1; i <= ns; ++i) {
        g.BOTTOM_LAYER(i) = p.bottom(i);
        g.SEG_LENGTH(i) = p.length(i);
        g.SEG_SURFACE_LAYER(i) = kt;
        hy.Z(i) = p.z(i);
        g.LAYER_ELEVATION(nl, i) = 0.0;
        for (std::int32_t k = nl - 1; k >= 1; --k) g.LAYER_ELEVATION(k, i) = g.LAYER_ELEVATION(k + 1, i) + p.h[k - 1];
        for (std::int32_t k = 1; k <= nl; ++k) {
            const std::int32_t kw = k < 2 ? 2 : (k > g.BOTTOM_LAYER(i) ? g.BOTTOM_LAYER(i) : k);
            g.CELL_WIDTH(k, i) = p.width(kw, i);
            g.CELL_AREA(k, i) = g.CELL_WIDTH(k, i) * p.h[k - 1];
            hy.RHO(k, i) = p.rho(k, i);
        }
        const double thickness = p.h[kt - 1] - hy.Z(i);
        g.SURFACE_THICKNESS(i) = g.SURFACE_THICKNESS_OLD(i) = thickness;
        g.SURFACE_AREA(i) = g.SURFACE_AREA_NEW(i) = g.CELL_WIDTH(kt, i) * thickness;
        g.SURFACE_WIDTH(i) = g.CELL_WIDTH(kt, i);
    }
    for (std::int32_t i = 1; i <= ns; ++i) {
        const std::int32_t n = i < ns ? i + 1 : i;
        g.SEG_LENGTH_AVG(i) = 0.5 * (g.SEG_LENGTH(i) + g.SEG_LENGTH(n));
        g.BOTTOM_LAYER_MIN(i) = std::min(g.BOTTOM_LAYER(i), g.BOTTOM_LAYER(n));
        g.SURFACE_AREA_FACE(i) = g.BHRKT1(i) = 0.5 * (g.SURFACE_AREA(i) + g.SURFACE_AREA(n));
        for (std::int32_t k = 1; k <= nl; ++k) {
            g.BHR(k, i) = 0.5 * (g.CELL_AREA(k, i) + g.CELL_AREA(k, n));
            g.FACE_WIDTH(k, i) = 0.5 * (g.CELL_WIDTH(k, i) + g.CELL_WIDTH(k, n));
        }
    }
    m.run.DLT = 30.0;
    return mp;
}

// Both stages for every branch, in the order of the two branch loops.
void solve_surface(Model& m) {
    for_each_branch(m, [&](std::int32_t, std::int32_t) { surface_face_sums(m); });
    for_each_branch(m, [&](std::int32_t, std::int32_t) { surface_solution(m); });
}

void flow_ends(Model& m, std::int32_t jb) {
    m.grid.UP_FLOW_BOUNDARY(jb) = true;
    m.grid.DOWN_FLOW_BOUNDARY(jb) = true;
}

// The forcing terms of a face, set so that F(I) = sum over the layers of
// shear - friction - advection + diffusion - pressure + slope is not zero.
void force_face(Model& m, std::int32_t k, std::int32_t i, double f) {
    Hydrodynamics& h = m.hyd;
    h.SHEAR_TERM(k, i) = 3.0 * f;
    h.FRICTION_TERM(k, i) = 0.5 * f;
    h.HORIZ_ADVECTION_TERM(k, i) = 0.25 * f;
    h.HORIZ_DIFFUSION_TERM(k, i) = 0.125 * f;
    h.PRESSURE_GRADIENT_TERM(k, i) = 1.5 * f;
    h.SLOPE_TERM(k, i) = 0.125 * f;  // total: f
}

const BasinPlan kFourSegments{
    .branches = {{2, 5}},
    .nsegment = 6,
    .h = {1.0, 1.0, 1.0, 1.5, 2.0, 2.0},
    .kt = 2,
    .width = [](std::int32_t k, std::int32_t i) { return 12.0 - k + 0.5 * i; },
    .bottom = [](std::int32_t i) { return i == 3 || i == 4 ? 5 : 4; },
    .length = [](std::int32_t i) { return 80.0 + 15.0 * i; },
    .z = [](std::int32_t i) { return 0.2 + 0.03 * i; },
    .rho = [](std::int32_t k, std::int32_t i) { return 999.0 + 0.1 * k + 0.02 * i; },
};

const BasinPlan kOneSegment{
    .branches = {{2, 2}},
    .nsegment = 3,
    .h = {1.0, 1.0, 1.5, 2.0, 2.0},
    .kt = 2,
    .width = [](std::int32_t k, std::int32_t) { return 9.0 - k; },
    .bottom = [](std::int32_t) { return 4; },
    .length = [](std::int32_t) { return 120.0; },
    .z = [](std::int32_t) { return 0.4; },
    .rho = [](std::int32_t k, std::int32_t) { return 999.5 + 0.1 * k; },
};

// The rows of the surface system telescope: over a branch whose ends are
// flow ends, the change of volume (from the new deviations, with the
// surface widths) is DLT x (inflow + sources - outflow), whatever the
// velocities, densities and momentum terms inside. The faces at the ends
// hold values of an earlier layout that must not leak water.
TEST(SurfaceSolution, VolumeChangeIsTheNetFlowTimesTheStep) {
    for (const BasinPlan* plan : {&kFourSegments, &kOneSegment}) {
        auto mp = basin(*plan);
        Model& m = *mp;
        Grid& g = m.grid;
        Hydrodynamics& h = m.hyd;
        flow_ends(m, 1);
        const std::int32_t su = plan->branches[0].first, sd = plan->branches[0].second, kt = plan->kt;
        m.bnd.QIN(1) = 0.8;
        m.bnd.QOUT(2, 1) = 0.1;
        m.bnd.QOUT(3, 1) = 0.2;
        h.CELL_SOURCE_FLOW(2, su) = 0.05;
        h.CELL_SOURCE_FLOW(3, sd) = -0.02;
        double sources = 0.05 - 0.02;
        if (sd > su + 1) {
            h.CELL_SOURCE_FLOW(2, su + 1) = 0.01;
            sources += 0.01;
        }
        for (std::int32_t i = su - 1; i <= sd; ++i) {
            for (std::int32_t k = kt; k <= g.BOTTOM_LAYER_MIN(i); ++k) {
                h.U(k, i) = 0.03 * k - 0.011 * i;  // also the faces at the ends
                force_face(m, k, i, 0.004 * (k + 1) - 0.001 * i);
                if (i >= su && i < sd) h.JUNCTION_MOMENTUM(k, i) = 1e-4 * (k - i);
            }
        }
        h.FACE_AREA_OVER_DENSITY(su - 1) = 123.0;  // left from an earlier first segment
        h.FACE_FORCING(su - 1) = 4.0;

        std::vector<double> z_old(sd + 2);
        for (std::int32_t i = su; i <= sd; ++i) z_old[i] = h.Z(i);
        set_current_branch(m, 1, 1);
        solve_surface(m);

        double change = 0.0;  // surface stays in layer KT: width x drop of the level
        for (std::int32_t i = su; i <= sd; ++i) {
            ASSERT_EQ(g.SEG_SURFACE_LAYER(i), kt);
            change += g.SEG_LENGTH(i) * g.CELL_WIDTH(kt, i) * (z_old[i] - h.Z(i));
        }
        const double expected = m.run.DLT * (0.8 + sources - 0.3);
        EXPECT_NEAR(change, expected, kRel * std::abs(expected)) << sd - su + 1 << " segments";
        EXPECT_NEAR(m.bal.BR_VOLUME_CHANGE(1), expected, kRel * std::abs(expected)) << sd - su + 1 << " segments";
        EXPECT_EQ(h.Z(su - 1), h.Z(su)) << "flow end copies the first segment";
        EXPECT_EQ(h.Z(sd + 1), h.Z(sd)) << "flow end copies the last segment";
    }
}

// Still water stays still: a closed basin with no flow and no forcing keeps
// its level, exactly when the surface lies on a layer top (Z = 0), to
// round-off otherwise; the surface cells are formed as before.
TEST(SurfaceSolution, StillWaterStaysStill) {
    for (double z0 : {0.0, 0.3}) {
        BasinPlan plan = kFourSegments;
        plan.z = [z0](std::int32_t) { return z0; };
        if (z0 != 0.0) plan.rho = [](std::int32_t k, std::int32_t) { return 999.0 + 0.1 * k; };
        auto mp = basin(plan);
        Model& m = *mp;
        flow_ends(m, 1);
        set_current_branch(m, 1, 1);
        solve_surface(m);
        for (std::int32_t i = 1; i <= 6; ++i) {
            if (z0 == 0.0) {
                EXPECT_EQ(m.hyd.Z(i), 0.0) << "segment " << i;
                EXPECT_EQ(m.grid.SURFACE_AREA_NEW(i), m.grid.SURFACE_AREA(i)) << "segment " << i;
            } else {
                EXPECT_NEAR(m.hyd.Z(i), z0, 1e-14) << "segment " << i;
            }
            EXPECT_EQ(m.grid.SEG_SURFACE_LAYER(i), 2) << "segment " << i;
        }
        if (z0 == 0.0) {
            EXPECT_EQ(m.bal.BR_VOLUME_CHANGE(1), 0.0);
        }
    }
}

// A basin symmetric about its centre, solved once and once in mirror image
// (levels mirrored, velocities and forcing mirrored with their sign
// reversed): the coefficients are mirrored bit for bit and the new levels
// to round-off. Closed ends and two equal external heads.
TEST(SurfaceSolution, SymmetricBasinGivesMirroredLevels) {
    const double z_start[] = {0.0, 0.62, 0.55, 0.47, 0.41, 0.0};  // segments 1..6; 1 and 6 set below
    for (bool heads : {false, true}) {
        std::vector<double> z_new[2], lower[2], upper[2], diagonal[2];
        for (int run = 0; run < 2; ++run) {
            auto mirror = [run](std::int32_t i) { return run == 0 ? i : 7 - i; };
            BasinPlan plan{
                .branches = {{2, 5}},
                .nsegment = 6,
                .h = {1.0, 1.0, 1.0, 1.5, 2.0, 2.0},
                .kt = 2,
                .width = [](std::int32_t k, std::int32_t i) { return 14.0 - k - (i == 3 || i == 4 ? 0.0 : 2.5); },
                .bottom = [](std::int32_t i) { return i == 3 || i == 4 ? 5 : 4; },
                .length = [](std::int32_t i) { return i == 3 || i == 4 ? 150.0 : 100.0; },
                .z = [&](std::int32_t i) { return i == 1 || i == 6 ? 0.5 : z_start[mirror(i) - 1]; },
                .rho = [](std::int32_t k, std::int32_t i) { return 999.0 + 0.1 * k + (i == 3 || i == 4 ? 0.05 : 0.0); },
            };
            auto mp = basin(plan);
            Model& m = *mp;
            Grid& g = m.grid;
            if (heads) {
                g.UP_HEAD_BOUNDARY(1) = g.UP_HEAD_EXTERNAL(1) = true;
                g.DOWN_HEAD_BOUNDARY(1) = g.DOWN_HEAD_EXTERNAL(1) = true;
                m.bnd.ELUH(1) = m.bnd.ELDH(1) = g.LAYER_ELEVATION(2, 1) - 0.5;
            } else {
                flow_ends(m, 1);
            }
            // Face f mirrors face 6 - f; a velocity or a force reverses.
            const std::int32_t first_face = heads ? 1 : 2, last_face = heads ? 5 : 4;
            for (std::int32_t f = first_face; f <= last_face; ++f) {
                const std::int32_t fm = run == 0 ? f : 6 - f;
                const double sign = run == 0 ? 1.0 : -1.0;
                for (std::int32_t k = 2; k <= g.BOTTOM_LAYER_MIN(f); ++k) {
                    m.hyd.U(k, f) = sign * (0.02 * k - 0.013 * fm);
                    force_face(m, k, f, sign * (0.003 * k + 0.002 * fm));
                }
            }
            set_current_branch(m, 1, 1);
            solve_surface(m);
            for (std::int32_t i = 1; i <= 6; ++i) {
                z_new[run].push_back(m.hyd.Z(i));
                lower[run].push_back(m.hyd.SURFACE_LOWER(i));
                upper[run].push_back(m.hyd.SURFACE_UPPER(i));
                diagonal[run].push_back(m.hyd.SURFACE_DIAGONAL(i));
            }
        }
        for (std::int32_t i = 2; i <= 5; ++i) {
            const std::int32_t j = 7 - i;
            EXPECT_EQ(lower[0][i - 1], upper[1][j - 1]) << "segment " << i << (heads ? ", heads" : "");
            EXPECT_EQ(diagonal[0][i - 1], diagonal[1][j - 1]) << "segment " << i << (heads ? ", heads" : "");
        }
        for (std::int32_t i = 1; i <= 6; ++i) {
            const std::int32_t j = 7 - i;
            EXPECT_NEAR(z_new[0][i - 1], z_new[1][j - 1], kRel * std::abs(z_new[0][i - 1]))
                << "segment " << i << (heads ? ", heads" : "");
        }
        EXPECT_NE(z_new[0][1], z_start[1]) << "the level moved";
    }
}

// Two copies of one branch, with flows, forcing and a level that moves its
// surface layer up, side by side in one waterbody and in two waterbodies: each
// copy ends with the same bits as the other (nothing of one branch leaks
// into the other through the current indices or shared work arrays).
TEST(SurfaceSolution, ReplicaBranchesEvolveAlike) {
    for (bool own_waterbodies : {false, true}) {
        // Branch 1 is segments 2..5, branch 2 segments 8..11; j is the place
        // of segment i in its branch, boundary cells included.
        auto j = [](std::int32_t i) { return i <= 6 ? i : i - 6; };
        BasinPlan plan{
            .branches = {{2, 5}, {8, 11}},
            .nsegment = 12,
            .h = {1.0, 1.0, 1.0, 1.5, 2.0, 2.0},
            .kt = 3,
            .width = [&](std::int32_t k, std::int32_t i) { return 12.0 - k + 0.5 * j(i); },
            .bottom = [&](std::int32_t i) { return j(i) == 3 ? 5 : 4; },
            .length = [&](std::int32_t i) { return 80.0 + 15.0 * j(i); },
            .z = [&](std::int32_t i) { return -0.3 + 0.02 * j(i); },
            .rho = [&](std::int32_t k, std::int32_t i) { return 999.0 + 0.1 * k + 0.02 * j(i); },
            .waterbody_per_branch = own_waterbodies,
        };
        auto mp = basin(plan);
        Model& m = *mp;
        Hydrodynamics& h = m.hyd;
        for (std::int32_t jb = 1; jb <= 2; ++jb) {
            flow_ends(m, jb);
            m.bnd.QIN(jb) = 0.6;
            m.bnd.QOUT(3, jb) = 0.2;
            const std::int32_t off = jb == 1 ? 0 : 6;
            h.CELL_SOURCE_FLOW(3, 3 + off) = 0.04;
            for (std::int32_t i = 1 + off; i <= 5 + off; ++i) {
                for (std::int32_t k = 3; k <= m.grid.BOTTOM_LAYER_MIN(i); ++k) {
                    h.U(k, i) = 0.03 * k - 0.011 * j(i);
                    force_face(m, k, i, 0.004 * k - 0.001 * j(i));
                }
            }
        }
        solve_surface(m);
        EXPECT_EQ(m.grid.SEG_SURFACE_LAYER(2), 2) << "the surface rose into layer 2";
        for (std::int32_t i = 1; i <= 6; ++i) {
            EXPECT_EQ(h.Z(i), h.Z(i + 6)) << "segment " << i;
            EXPECT_EQ(m.grid.SURFACE_AREA_NEW(i), m.grid.SURFACE_AREA_NEW(i + 6)) << "segment " << i;
            EXPECT_EQ(m.grid.BHRKT1(i), m.grid.BHRKT1(i + 6)) << "segment " << i;
        }
        EXPECT_EQ(m.bal.BR_VOLUME_CHANGE(1), m.bal.BR_VOLUME_CHANGE(2));
    }
}

// ---------------------------------------------------------------------------
// Surface-layer moves. Layers 1 m thick with tops EL(K) = 10 - K unless the
// case slopes them; the area of the surface cell before the move (with the
// old layer) is worked out by hand and the move must keep it.

struct MoveCase {
    const char* name;
    std::int32_t kt, layer, bottom;
    double z, sf;
    std::vector<double> width;  // layers 1..8
    std::int32_t new_layer;
    double new_z;
    double area;  // hand area before the move, NaN: not a volume case
};

TEST(SurfaceLayerMove, KeepsTheVolume) {
    const double none = std::nan("");
    const MoveCase cases[] = {
        // Surface 2.5 above the top of layer 4 (width 10): spread over width 8
        // it stands 3.125 above, past the top of layer 3; 2.125 above that on
        // width 8, spread over width 16: 1.0625 above the top of layer 3,
        // above the top of layer 2 too, where the move stops.
        // Area: 10 x 3.5 = 35 = 1.0625 x 16 + 8 + 10.
        {"rise through two layer tops", 4, 4, 7, -2.5, 1.0, {16, 16, 8, 10, 10, 10, 10, 10}, 2, -2.0625, 35.0},
        // Sloped layers (factor 0.8, tops 10 - 0.8 K): 0.4 m above the top of
        // layer 4 over width 10, 0.2 m over width 20, below the top of layer 3.
        // Area: 10 x 1.5 = 15 = 0.2 x 20 / 0.8 + 10.
        {"rise of a sloped cell", 4, 4, 7, -0.5, 0.8, {20, 20, 20, 10, 10, 10, 10, 10}, 3, -0.25, 15.0},
        // From layer 2 the surface 0.6 below the top of layer 3 (width 16):
        // 1.2 below on width 8, then 0.16 into layer 4 on width 10.
        // Area: -0.6 x 16 + 8 + 10 = 8.4 = 10 x (1 - 0.16).
        {"fall back to the surface layer", 4, 2, 7, -0.4, 1.0, {16, 16, 8, 10, 10, 10, 10, 10}, 4, 0.16, 8.4},
        // 1.5 below the bottom of layer 3 on width 10 is 3 on width 5: the
        // bottom layer 4 is reached and the fall stops there.
        {"fall stops at the bottom layer", 3, 3, 4, 2.5, 1.0, {10, 10, 10, 5, 5, 5, 5, 5}, 4, 4.0, none},
        {"above layer 2 stays in layer 2", 2, 2, 5, -0.3, 1.0, {10, 10, 10, 10, 10, 10, 10, 10}, 2, -0.3, 13.0},
        {"within the layer nothing moves", 3, 3, 6, 0.4, 1.0, {10, 10, 10, 10, 10, 10, 10, 10}, 3, 0.4, 6.0},
    };
    for (const MoveCase& c : cases) {
        Array<double, 1> el, w, area;
        for (auto* a : {&el, &w, &area}) a->allocate(8);
        for (std::int32_t k = 1; k <= 8; ++k) {
            el(k) = 10.0 - c.sf * k;
            w(k) = c.width[k - 1];
            area(k) = w(k) * 1.0;
        }
        const SurfaceLevel level = move_surface_layer(c.layer, c.z, el, w, c.kt, c.bottom, c.sf);
        EXPECT_EQ(level.layer, c.new_layer) << c.name;
        EXPECT_NEAR(level.z, c.new_z, 1e-14) << c.name;
        if (!std::isnan(c.area)) {
            const double a = surface_cell_area(level.layer, level.z, el, w, area, 1.0 - level.z, c.kt, c.bottom, c.sf);
            EXPECT_NEAR(a, c.area, kRel * c.area) << c.name;
        }
    }
}

// The surface layer of a head cell from its level: tops EL(K) = 10 - K.
TEST(SurfaceLayerMove, SurfaceLayerOfAHeadCell) {
    Array<double, 1> el;
    el.allocate(8);
    for (std::int32_t k = 1; k <= 8; ++k) el(k) = 10.0 - k;
    EXPECT_EQ(surface_layer_at(el, 8.5), 2) << "above the top of layer 2";
    EXPECT_EQ(surface_layer_at(el, 8.0), 2) << "on the top of layer 2";
    EXPECT_EQ(surface_layer_at(el, 5.5), 4) << "between the tops of layers 5 and 4";
    EXPECT_EQ(surface_layer_at(el, 5.0), 4) << "on the top of layer 5";
    EXPECT_EQ(surface_layer_at(el, -1.0), 7) << "below every layer top: the last layer bounds the search";
}

// ---------------------------------------------------------------------------
// Boundary deviations of heads and chain links, on two branches of one
// waterbody: branch 1 is segments 2..4 (boundary cells 1 and 5), branch 2
// segments 7..9 (boundary cells 6 and 10); layers 1 m, surface layer 3.

BasinPlan two_branches() {
    return BasinPlan{
        .branches = {{2, 4}, {7, 9}},
        .nsegment = 10,
        .h = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
        .kt = 3,
        .width = [](std::int32_t k, std::int32_t i) { return 10.0 + k + 0.3 * i; },
        .bottom = [](std::int32_t) { return 5; },
        .length = [](std::int32_t) { return 100.0; },
        .z = [](std::int32_t i) { return 0.3 + 0.01 * i; },
        .rho = [](std::int32_t, std::int32_t) { return 1000.0; },
    };
}

// Branch 1 ends at an internal head on the first segment of branch 2, which
// continues it (a chain link). Branch 2 takes as inflow the flow through
// the downstream face of segment 4, its surface cell at the face area of
// the new level that branch 1 (earlier in the loop) has just set; its
// upstream boundary cell follows segment 4 with the slope values of branch
// 1; branch 1's boundary cell 5 follows segment 7 without a slope shift.
TEST(SurfaceBoundaries, ChainLink) {
    auto mp = basin(two_branches());
    Model& m = *mp;
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    g.UP_FLOW_BOUNDARY(1) = true;
    g.DOWN_HEAD_BOUNDARY(1) = g.DOWN_HEAD_INTERNAL(1) = true;
    g.BR_DOWN_HEAD_SEG(1) = 7;
    g.DOWN_LINKED_BRANCH(1) = 2;
    g.UP_FLOW_BOUNDARY(2) = g.UP_INTERNAL_FLOW(2) = g.UP_CHAIN_LINK(2) = true;
    g.BR_UP_HEAD_SEG(2) = 4;
    g.UP_LINKED_BRANCH(2) = 1;
    g.DOWN_FLOW_BOUNDARY(2) = true;
    g.BR_SLOPE_FACTOR(1) = 0.98;
    g.BR_SLOPE_DROP(1) = 0.01;
    g.BR_SLOPE_FACTOR(2) = 0.99;
    g.BR_SLOPE_DROP(2) = 0.002;
    g.SEG_LENGTH_AVG(6) = 10.0;
    h.U(3, 4) = 0.2;
    h.U(4, 4) = 0.1;
    h.U(5, 4) = 0.05;
    m.bnd.QIN(1) = 0.5;
    const double z7_old = h.Z(7);
    solve_surface(m);

    // All cells of the grid have the same layer tops.
    EXPECT_NEAR(h.Z(5), z7_old * 0.99 / 0.98, 1e-15) << "(EL - EL + Z(7) x SF(2)) / SF(1)";
    EXPECT_NEAR(h.ELWS(5), g.LAYER_ELEVATION(3, 5) - h.Z(5) * 0.98, 1e-14);
    EXPECT_EQ(g.SEG_SURFACE_LAYER(5), 3);
    // The new face area: the mean of the new surface-cell areas of segments
    // 4 and 5, each width x (1 m - Z), the surface staying in layer 3.
    ASSERT_EQ(g.SEG_SURFACE_LAYER(4), 3);
    const double face_new = 0.5 * (g.CELL_WIDTH(3, 4) * (1.0 - h.Z(4)) + g.CELL_WIDTH(3, 5) * (1.0 - h.Z(5)));
    ASSERT_GT(std::abs(face_new - g.SURFACE_AREA_FACE(4)), 1e-6 * face_new) << "the level of face 4 moved";
    const double qin = 0.2 * face_new + 0.1 * g.BHR(4, 4) + 0.05 * g.BHR(5, 4);
    EXPECT_NEAR(m.bnd.QIN(2), qin, 1e-14 * qin) << "flow through the downstream face of segment 4";
    EXPECT_NEAR(h.Z(6), (h.Z(4) * 0.98 + 0.01 * 10.0) / 0.98, 1e-15)
        << "(EL - EL + Z(4) SF(1) + DROP(1) SLA(6)) / SF(1)";
    EXPECT_EQ(h.Z(10), h.Z(9));
}

// An internal upstream head on segment 3 of branch 1 (a side branch), the
// shift of a whole mean length times the branch's own slope drop; an
// external downstream head shifted by half the last segment's length; an
// external upstream head on branch 1 shifted the other way.
TEST(SurfaceBoundaries, HeadDeviations) {
    auto mp = basin(two_branches());
    Model& m = *mp;
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    g.UP_HEAD_BOUNDARY(1) = g.UP_HEAD_EXTERNAL(1) = true;
    g.BR_UP_HEAD_SEG(1) = -1;
    g.DOWN_FLOW_BOUNDARY(1) = true;
    g.UP_HEAD_BOUNDARY(2) = g.UP_HEAD_INTERNAL(2) = true;
    g.BR_UP_HEAD_SEG(2) = 3;
    g.UP_LINKED_BRANCH(2) = 1;
    g.DOWN_HEAD_BOUNDARY(2) = g.DOWN_HEAD_EXTERNAL(2) = true;
    g.BR_DOWN_HEAD_SEG(2) = -1;
    g.BR_SLOPE_FACTOR(1) = 0.98;
    g.BR_SLOPE_DROP(1) = 0.01;
    g.BR_SLOPE_FACTOR(2) = 0.99;
    g.BR_SLOPE_DROP(2) = 0.002;
    g.SEG_LENGTH_AVG(6) = 50.0;
    const double top = g.LAYER_ELEVATION(3, 1);  // 4 m above the bottom of layer 6
    m.bnd.ELUH(1) = top - 0.8;
    m.bnd.ELDH(2) = top - 0.1;
    solve_surface(m);

    EXPECT_NEAR(h.Z(1), (0.8 - 0.5 * 0.01 * 100.0) / 0.98, 1e-14) << "(EL - (ELUH + 0.5 DROP L(2))) / SF";
    EXPECT_NEAR(h.Z(6), (h.Z(3) * 0.98 + 0.002 * 50.0) / 0.99, 1e-15)
        << "(EL - EL + Z(3) SF(1) + DROP(2) SLA(6)) / SF(2)";
    EXPECT_NEAR(h.ELWS(6), top - h.Z(6) * 0.99, 1e-14);
    EXPECT_EQ(g.SEG_SURFACE_LAYER(6), 3);
    EXPECT_NEAR(h.Z(10), (0.1 + 0.5 * 0.002 * 100.0) / 0.99, 1e-14) << "(EL - (ELDH - 0.5 DROP L(9))) / SF";
}

// ---------------------------------------------------------------------------
// A surface above the top of layer 2 (surface layer 2) is reported once per
// run, for the first segment found.
TEST(SurfaceSolution, Layer2WarningOnce) {
    test::TempDir dir;
    BasinPlan plan = kFourSegments;
    plan.z = [](std::int32_t i) { return i == 3 ? -0.2 : (i == 4 ? -0.1 : 0.01); };
    auto mp = basin(plan);
    Model& m = *mp;
    flow_ends(m, 1);
    m.run.DLT = 1.0;
    m.run.JDAY = 10.5;
    {
        test::ScopedCurrentDir here(dir.path());
        open_error_and_warning_files(m);
    }
    set_current_branch(m, 1, 1);
    solve_surface(m);
    EXPECT_TRUE(m.run.LAYER2_WARNING_GIVEN);
    EXPECT_TRUE(m.run.WARNINGS_WRITTEN);
    EXPECT_EQ(m.run.I, 3);
    m.run.JDAY = 10.6;
    solve_surface(m);
    m.units.close_all();
    EXPECT_EQ(dir.get("zv.wrn"), "Water surface is above the top of layer 2 in segment 3 at day 10.500\n");
}

}  // namespace
}  // namespace zv
