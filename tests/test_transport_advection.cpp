// Advection through whole steps of the transport: a step carried exactly
// one cell per step at Courant number 1 by every scheme, in either
// direction; at smaller Courant numbers upwind stays monotone, ULTIMATE
// within the initial range while QUICKEST alone overshoots, and either
// direction gives the mirror image of the other; content kept to round-off
// in a channel with inflow and outflow and in a closed basin of uneven
// geometry with a circulating flow, where a uniform field also stays
// uniform; nothing crosses the bed, whatever the bed interface holds; and
// only the current branch is transported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "heat_transport/transport.h"
#include "transport_fixture.h"

namespace {

using zv::AdvectionScheme;
using zv::Model;
using zv::VerticalSystem;
using zv::test::kSurfaceLayer;

constexpr double kRoundOff = 1e-12;  // relative
constexpr std::int32_t kt = kSurfaceLayer;

const char* scheme_name(AdvectionScheme s) {
    switch (s) {
        case AdvectionScheme::upwind: return "upwind";
        case AdvectionScheme::quickest: return "quickest";
        case AdvectionScheme::ultimate: return "ultimate";
    }
    return "";
}

// ---------------------------------------------------------------------------
// A channel of one layer: cells 2 .. 41, length 128, width 8, thickness 1
// (sizes that keep the arithmetic of a Courant number of 1 exact). The flow
// u runs through every face, the end faces included; as the driver does,
// the inflow enters the first cell along the flow as a source Q phi_in and
// the outflow leaves the last as -Q phi, and the boundary cell upstream holds
// the inflow value.
constexpr std::int32_t kCells = 40;
constexpr std::int32_t kSegments = kCells + 2;

std::unique_ptr<Model> channel(AdvectionScheme scheme, double u, double dlt) {
    zv::test::TransportBasin b;
    b.lengths = std::vector<double>(kSegments, 128.0);
    b.thicknesses = {1.0, 1.0, 1.0};
    b.bottom = std::vector<std::int32_t>(kSegments, kt);
    b.width = [](std::int32_t, std::int32_t) { return 8.0; };
    b.scheme = scheme;
    b.dlt = dlt;
    auto m = zv::test::transport_model(b);
    for (std::int32_t i = 1; i <= kSegments; ++i) m->hyd.U(kt, i) = u;
    return m;
}

// Segment of the j-th cell along the flow.
std::int32_t cell_along(double u, std::int32_t j) { return u > 0.0 ? 1 + j : kSegments - j; }

// Sets the cells along the flow from profile(j), j = 1 .. kCells.
template <class Profile>
void set_along(Model& m, double u, Profile profile) {
    for (std::int32_t j = 1; j <= kCells; ++j) m.hyd.T_HEAT(kt, cell_along(u, j)) = profile(j);
}

std::vector<double> values_along(const Model& m, double u) {
    std::vector<double> v(kCells);
    for (std::int32_t j = 1; j <= kCells; ++j) v[j - 1] = m.heat.T2(kt, cell_along(u, j));
    return v;
}

// One step of the channel; returns the content the boundaries brought in.
double channel_step(Model& m, double u, double phi_in) {
    const double q = std::fabs(u) * m.grid.BHRKT1(2);
    const std::int32_t first = cell_along(u, 1);
    const std::int32_t last = cell_along(u, kCells);
    m.heat.HEAT_SOURCE.fill(0.0);
    m.hyd.T_HEAT(kt, u > 0.0 ? 1 : kSegments) = phi_in;
    m.heat.HEAT_SOURCE(kt, first) = q * phi_in;
    m.heat.HEAT_SOURCE(kt, last) = -q * m.hyd.T_HEAT(kt, last);
    const double brought = (m.heat.HEAT_SOURCE(kt, first) + m.heat.HEAT_SOURCE(kt, last)) * m.run.DLT;
    zv::transport_branch(m, VerticalSystem::build);
    return brought;
}

struct DirectedScheme {
    AdvectionScheme scheme;
    double u;
};

std::string directed_name(const testing::TestParamInfo<DirectedScheme>& info) {
    return std::string(scheme_name(info.param.scheme)) + (info.param.u > 0.0 ? "_downstream" : "_upstream");
}

const auto kDirectedSchemes = ::testing::Values(
    DirectedScheme{AdvectionScheme::upwind, 0.5}, DirectedScheme{AdvectionScheme::upwind, -0.5},
    DirectedScheme{AdvectionScheme::quickest, 0.5}, DirectedScheme{AdvectionScheme::quickest, -0.5},
    DirectedScheme{AdvectionScheme::ultimate, 0.5}, DirectedScheme{AdvectionScheme::ultimate, -0.5});

class TransportCourantOne : public ::testing::TestWithParam<DirectedScheme> {};

// u = 0.5, DLT = 256, length 128: C = 1. The step 1 | 0 after cell 5 moves
// exactly one cell per step and the inflow of 1 follows it.
TEST_P(TransportCourantOne, MovesAStepOneCellPerStep) {
    const auto [scheme, u] = GetParam();
    auto m = channel(scheme, u, 256.0);
    set_along(*m, u, [](std::int32_t j) { return j <= 5 ? 1.0 : 0.0; });
    for (int n = 1; n <= 20; ++n) {
        channel_step(*m, u, 1.0);
        const std::vector<double> v = values_along(*m, u);
        for (std::int32_t j = 1; j <= kCells; ++j)
            ASSERT_EQ(v[j - 1], j <= 5 + n ? 1.0 : 0.0) << "step " << n << " cell " << j;
        zv::test::next_step(*m);
    }
}

INSTANTIATE_TEST_SUITE_P(Transport, TransportCourantOne, kDirectedSchemes, directed_name);

// ---------------------------------------------------------------------------
// Smaller Courant numbers: a step 1 | 0 fed by an inflow of 1 and a square
// pulse of 1 over cells 4 .. 9 fed by 0, 30 steps.

struct ChannelRun {
    std::vector<std::vector<double>> profiles;  // along the flow, after each step
    double content_error = 0.0;                 // largest relative change of content less boundaries
};

enum class Shape { step, pulse };

ChannelRun run_channel(AdvectionScheme scheme, double u, double courant, Shape shape) {
    auto m = channel(scheme, u, courant * 128.0 / std::fabs(u));
    const double phi_in = shape == Shape::step ? 1.0 : 0.0;
    set_along(*m, u, [&](std::int32_t j) {
        if (shape == Shape::step) return j <= 6 ? 1.0 : 0.0;
        return j >= 4 && j <= 9 ? 1.0 : 0.0;
    });
    ChannelRun r;
    double expected = zv::test::branch_content(*m, m->hyd.T_HEAT, false);
    const double scale = expected;
    for (int n = 1; n <= 30; ++n) {
        expected += channel_step(*m, u, phi_in);
        const double content = zv::test::branch_content(*m, m->heat.T2, true);
        r.content_error = std::max(r.content_error, std::fabs(content - expected) / scale);
        r.profiles.push_back(values_along(*m, u));
        zv::test::next_step(*m);
    }
    return r;
}

struct SmallCourantCase {
    AdvectionScheme scheme;
    double courant;
};

class TransportSmallCourant : public ::testing::TestWithParam<SmallCourantCase> {};

TEST_P(TransportSmallCourant, BoundedMirroredAndConservative) {
    const auto [scheme, courant] = GetParam();
    for (Shape shape : {Shape::step, Shape::pulse}) {
        SCOPED_TRACE(shape == Shape::step ? "step" : "pulse");
        const ChannelRun down = run_channel(scheme, 0.5, courant, shape);
        const ChannelRun up = run_channel(scheme, -0.5, courant, shape);
        EXPECT_LT(down.content_error, kRoundOff);
        EXPECT_LT(up.content_error, kRoundOff);
        double lowest = 0.0, highest = 1.0;
        bool monotone = true;
        for (std::size_t n = 0; n < down.profiles.size(); ++n) {
            const std::vector<double>& v = down.profiles[n];
            for (std::size_t j = 0; j < v.size(); ++j) {
                // The flow in the other direction gives the mirror image. Not
                // for QUICKEST alone: its wiggles reach back to the inflow
                // end, where the far value of the first face is the boundary
                // cell for flow toward I+1 and the upstream cell itself for
                // flow toward I.
                if (scheme != AdvectionScheme::quickest) {
                    ASSERT_NEAR(up.profiles[n][j], v[j], 1e-14) << "step " << n + 1 << " cell " << j + 1;
                }
                lowest = std::min(lowest, v[j]);
                highest = std::max(highest, v[j]);
                if (j > 0 && v[j] > v[j - 1]) monotone = false;
            }
        }
        switch (scheme) {
            case AdvectionScheme::upwind:
                EXPECT_GE(lowest, 0.0);
                EXPECT_LE(highest, 1.0);
                if (shape == Shape::step) {
                    EXPECT_TRUE(monotone);
                }
                break;
            case AdvectionScheme::ultimate:
                EXPECT_GE(lowest, 0.0);
                EXPECT_LE(highest, 1.0);
                break;
            case AdvectionScheme::quickest:
                // The limiter is what keeps ULTIMATE in range: QUICKEST alone
                // leaves it.
                EXPECT_TRUE(lowest < -1e-3 || highest > 1.0 + 1e-3) << lowest << " " << highest;
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Transport, TransportSmallCourant,
                         ::testing::Values(SmallCourantCase{AdvectionScheme::upwind, 0.5},
                                           SmallCourantCase{AdvectionScheme::upwind, 0.8},
                                           SmallCourantCase{AdvectionScheme::quickest, 0.5},
                                           SmallCourantCase{AdvectionScheme::ultimate, 0.5},
                                           SmallCourantCase{AdvectionScheme::ultimate, 0.3},
                                           SmallCourantCase{AdvectionScheme::ultimate, 0.8}),
                         [](const auto& info) {
                             return std::string(scheme_name(info.param.scheme)) + "_" +
                                    std::to_string(static_cast<int>(info.param.courant * 10.0));
                         });

// ---------------------------------------------------------------------------
// A closed basin of uneven geometry: segments 2 .. 8 of lengths 50 to 90,
// layers of 0.8 to 2, bottoms from the surface layer (segment 8 has one
// layer) to layer 6, widths that narrow with depth. The face flows circulate:
// per face a flow that sums to nearly zero over the layers, a small net flow
// in the surface layer; the end faces are shut. W follows from the volume of
// every cell below the surface, the new surface cell from the net flow into
// its column, as the hydrodynamics leave them.

const std::vector<double> kLengths{60, 70, 55, 90, 50, 80, 65, 75, 60};
const std::vector<double> kThicknesses{1.0, 1.2, 0.8, 1.5, 1.0, 2.0, 1.0};
const std::vector<std::int32_t> kBottoms{6, 4, 5, 6, 6, 5, 6, 2, 6};

struct BasinFlow {
    double dlt = 60.0;
    std::vector<std::vector<double>> face_flow;  // [i][k], face i between i and i+1
};

std::unique_ptr<Model> closed_basin(AdvectionScheme scheme, double theta) {
    zv::test::TransportBasin b;
    b.lengths = kLengths;
    b.thicknesses = kThicknesses;
    b.bottom = kBottoms;
    b.width = [](std::int32_t k, std::int32_t i) { return 14.0 - 1.5 * (k - 2) + 0.4 * i; };
    b.scheme = scheme;
    b.theta = theta;
    b.dlt = 60.0;
    auto m = zv::test::transport_model(b);
    zv::Grid& g = m->grid;
    const auto ns = static_cast<std::int32_t>(kLengths.size());
    for (std::int32_t i = 1; i <= ns; ++i)
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k) {
            const double d = 0.5 + 0.5 * std::sin(0.7 * i + 1.1 * k);
            m->hyd.VERT_DIFFUSIVITY(k, i) = 1e-3 * d;
            m->hyd.VERT_DIFFUSIVITY_CAPPED(k, i) = std::min(1e-4, 1e-3 * d);
        }
    return m;
}

// Face flows of the step: layers kt .. min(bottoms) of the interior faces.
double face_flow(const Model& m, std::int32_t k, std::int32_t i) {
    const zv::Grid& g = m.grid;
    if (i < g.BR_FIRST_SEG(1) || i >= g.BR_LAST_SEG(1)) return 0.0;
    const std::int32_t kb = std::min(g.BOTTOM_LAYER(i), g.BOTTOM_LAYER(i + 1));
    if (k > kb) return 0.0;
    double mean = 0.0;
    for (std::int32_t j = kt; j <= kb; ++j) mean += std::sin(1.7 * j + 0.3 * i);
    mean /= kb - kt + 1;
    const double exchange = 0.8 * (std::sin(1.7 * k + 0.3 * i) - mean);
    return exchange + (k == kt ? 0.05 * std::cos(1.3 * i) : 0.0);
}

// The flow of one step: the surface cells move from the thickness at the end
// of the last step by the net inflow of their column, U carries the face flows,
// W keeps the volume of every cell below the surface.
void set_step_flow(Model& m) {
    zv::Grid& g = m.grid;
    const auto ns = static_cast<std::int32_t>(kLengths.size());
    const double dlt = m.run.DLT;
    std::vector<double> hs_old(ns + 1), hs_new(ns + 1);
    for (std::int32_t i = 1; i <= ns; ++i) {
        hs_old[i] = g.SURFACE_THICKNESS(i);
        double net = 0.0;
        for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k)
            net += face_flow(m, k, i - 1) - face_flow(m, k, i);
        hs_new[i] = hs_old[i] + dlt * net / (g.SEG_LENGTH(i) * g.CELL_WIDTH(kt, i));
    }
    for (std::int32_t i = 1; i <= ns; ++i) zv::test::set_surface_cell(m, i, hs_old[i], hs_new[i]);
    for (std::int32_t i = 1; i <= ns; ++i) {
        for (std::int32_t k = kt; k <= m.dim.NLAYER; ++k) {
            const double area = k == kt ? g.BHRKT1(i) : g.BHR(k, i);
            m.hyd.U(k, i) = area > 0.0 ? face_flow(m, k, i) / area : 0.0;
            m.hyd.W(k, i) = 0.0;
            m.hyd.HORIZ_DIFFUSIVITY_FACE(k, i) =
                k <= std::min(g.BOTTOM_LAYER(i), i < ns ? g.BOTTOM_LAYER(i + 1) : 0) ? 3.0 : 0.0;
        }
        // Below the surface, from the bed up: W(K-1) b(K-1) = W(K) b(K) - (net inflow of K) / L.
        double wb = 0.0;
        for (std::int32_t k = g.BOTTOM_LAYER(i); k >= kt + 1; --k) {
            wb -= (face_flow(m, k, i - 1) - face_flow(m, k, i)) / g.SEG_LENGTH(i);
            m.hyd.W(k - 1, i) = wb / g.INTERFACE_WIDTH(k - 1, i);
        }
    }
}

void blob(Model& m, double base) {
    for (std::int32_t i = 1; i <= m.dim.NSEGMENT; ++i)
        for (std::int32_t k = 1; k <= m.dim.NLAYER; ++k)
            m.hyd.T_HEAT(k, i) = base + 5.0 * std::exp(-0.5 * ((i - 5.0) * (i - 5.0) + (k - 3.5) * (k - 3.5)));
}

struct BasinCase {
    AdvectionScheme scheme;
    double theta;
};

class TransportClosedBasin : public ::testing::TestWithParam<BasinCase> {};

TEST_P(TransportClosedBasin, KeepsContentAndUniformFields) {
    const auto [scheme, theta] = GetParam();
    auto m = closed_basin(scheme, theta);
    auto u = closed_basin(scheme, theta);
    blob(*m, 10.0);
    u->hyd.T_HEAT.fill(7.25);
    double peak_courant = 0.0;
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(testing::Message() << "step " << n);
        for (Model* x : {m.get(), u.get()}) set_step_flow(*x);
        for (std::int32_t i = 2; i <= 8; ++i)
            for (std::int32_t k = kt; k <= m->grid.BOTTOM_LAYER(i); ++k)
                peak_courant = std::max({peak_courant, std::fabs(m->hyd.U(k, i)) * 60.0 / m->grid.SEG_LENGTH(i),
                                         std::fabs(m->hyd.W(k, i)) * 60.0 / m->grid.LAYER_THICKNESS(k, 1)});
        const double before = zv::test::branch_content(*m, m->hyd.T_HEAT, false);
        zv::transport_branch(*m, VerticalSystem::build);
        zv::transport_branch(*u, VerticalSystem::build);
        const double after = zv::test::branch_content(*m, m->heat.T2, true);
        EXPECT_NEAR(after, before, kRoundOff * before);
        for (std::int32_t i = 2; i <= 8; ++i)
            for (std::int32_t k = kt; k <= u->grid.BOTTOM_LAYER(i); ++k)
                ASSERT_NEAR(u->heat.T2(k, i), 7.25, kRoundOff * 7.25) << "K " << k << " I " << i;
        zv::test::next_step(*m);
        zv::test::next_step(*u);
    }
    // The flow moves the water noticeably in both directions.
    EXPECT_GT(peak_courant, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Transport, TransportClosedBasin,
                         ::testing::Values(BasinCase{AdvectionScheme::upwind, 0.55},
                                           BasinCase{AdvectionScheme::quickest, 0.0},
                                           BasinCase{AdvectionScheme::quickest, 0.55},
                                           BasinCase{AdvectionScheme::quickest, 1.0},
                                           BasinCase{AdvectionScheme::ultimate, 0.55},
                                           BasinCase{AdvectionScheme::ultimate, 1.0}),
                         [](const auto& info) {
                             return std::string(scheme_name(info.param.scheme)) + "_theta_" +
                                    std::to_string(static_cast<int>(info.param.theta * 100.0));
                         });

// The interface below the bottom cell is the bed: what it holds does not
// reach the water. A stale flux there (from a time when the interface was
// above the bottom) changes nothing, not in the bottom cells and not in the
// surface cell of a segment of one layer.
TEST(TransportClosedBasin, NothingCrossesTheBed) {
    for (double theta : {0.0, 0.55}) {
        auto clean = closed_basin(AdvectionScheme::quickest, theta);
        auto stale = closed_basin(AdvectionScheme::quickest, theta);
        for (Model* x : {clean.get(), stale.get()}) {
            blob(*x, 10.0);
            set_step_flow(*x);
        }
        for (std::int32_t i = 1; i <= stale->dim.NSEGMENT; ++i)
            stale->transport.VERT_FLUX(stale->grid.BOTTOM_LAYER(i), i) = 0.37;
        const double before = zv::test::branch_content(*stale, stale->hyd.T_HEAT, false);
        zv::transport_branch(*clean, VerticalSystem::build);
        zv::transport_branch(*stale, VerticalSystem::build);
        EXPECT_NEAR(zv::test::branch_content(*stale, stale->heat.T2, true), before, kRoundOff * before);
        for (std::int32_t i = 2; i <= 8; ++i)
            for (std::int32_t k = kt; k <= stale->grid.BOTTOM_LAYER(i); ++k)
                EXPECT_EQ(stale->heat.T2(k, i), clean->heat.T2(k, i)) << "K " << k << " I " << i;
    }
}

// ---------------------------------------------------------------------------
// Two branches of one waterbody: segments 2 .. 4 and 7 .. 9. The transport
// of branch 2 reads the current indices and writes nothing of branch 1.
TEST(TransportCurrentBranch, OnlyTheCurrentBranchIsTransported) {
    zv::test::TransportBasin b;
    b.lengths = std::vector<double>(10, 100.0);
    b.thicknesses = {1.0, 1.0, 1.0, 1.0};
    b.bottom = std::vector<std::int32_t>(10, 3);
    b.branches = {{2, 4}, {7, 9}};
    auto m = zv::test::transport_model(b);
    for (std::int32_t i = 1; i <= 10; ++i)
        for (std::int32_t k = 1; k <= 4; ++k) {
            m->hyd.T_HEAT(k, i) = 10.0 + i + 0.1 * k;
            m->hyd.U(k, i) = 0.2;
            m->hyd.W(k, i) = k == kt ? 1e-4 : 0.0;
            m->hyd.VERT_DIFFUSIVITY(k, i) = 1e-3;
            m->heat.T2(k, i) = -1.0;
            m->hyd.HORIZ_FLUX(k, i) = -2.0;
        }
    zv::set_current_branch(*m, 1, 2);
    zv::transport_branch(*m, VerticalSystem::build);
    for (std::int32_t i = 1; i <= 10; ++i)
        for (std::int32_t k = 1; k <= 4; ++k) {
            const bool inside = i >= 7 && i <= 9 && k >= kt && k <= 3;
            EXPECT_EQ(m->heat.T2(k, i) == -1.0, !inside) << "K " << k << " I " << i;
            const bool face = i >= 7 && i <= 8 && k >= kt && k <= 3;
            EXPECT_EQ(m->hyd.HORIZ_FLUX(k, i) == -2.0, !face) << "K " << k << " I " << i;
        }
}

}  // namespace
