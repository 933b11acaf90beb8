// Face values of the transport: the limiter against hand-worked stencils,
// face fluxes of the three schemes against the formulas evaluated by hand
// at a few faces (uniform and non-uniform lengths, the surface rows of a
// thin surface cell), the cells a face leaves out at the bottom, at weirs,
// at the branch end and behind a face that flows the other way, and a
// linear profile carried exactly on a uniform grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "heat_transport/transport.h"
#include "transport_fixture.h"

namespace {

using zv::AdvectionScheme;
using zv::CellCurvature;
using zv::FaceStencil;
using zv::Model;
using zv::test::kSurfaceLayer;

constexpr double kHand = 1e-14;  // relative, values worked by hand
constexpr std::int32_t kt = kSurfaceLayer;

// ---------------------------------------------------------------------------
// The limiter. Uniform spacing (ratio 1; 1, -2, 1) unless a case says
// otherwise: DEL = down - far and CURV = down - 2 up + far in both
// directions.

struct LimiterCase {
    const char* name;
    FaceStencil v;
    double qf;
    double c;
    CellCurvature curv;
    bool toward_higher;
    double expected;
};

class TransportLimiter : public ::testing::TestWithParam<LimiterCase> {};

TEST_P(TransportLimiter, GivesTheHandWorkedFaceValue) {
    const LimiterCase& p = GetParam();
    EXPECT_DOUBLE_EQ(zv::ultimate_face_value(p.v, p.qf, p.c, p.curv, p.toward_higher), p.expected);
}

constexpr CellCurvature kEven{};
// Ratio 2 with unequal neighbour weights: DEL = s (2 hi - 1.5 up - lo / 2),
// CURV = 1.2 hi - 3.8 up + 0.8 lo.
constexpr CellCurvature kUneven{2.0, 1.2, -3.8, 0.8};

INSTANTIATE_TEST_SUITE_P(
    Transport, TransportLimiter,
    ::testing::Values(
        // DEL = 2, CURV = 0: smooth, the QUICKEST value stays.
        LimiterCase{"smooth_keeps_quickest", {0.0, 1.0, 2.0}, 1.4, 0.5, kEven, true, 1.4},
        // DEL = 1, CURV = -3: a maximum, the upstream value.
        LimiterCase{"extremum_takes_upstream", {0.0, 2.0, 1.0}, 1.7, 0.5, kEven, true, 2.0},
        // DEL = 1, CURV = 0.8 (between 0.6 and 1 times DEL) at a still face: 0.
        LimiterCase{"still_face_gets_zero", {0.0, 0.1, 1.0}, 0.4, 0.0, kEven, true, 0.0},
        // Increasing, c = 0.5: REF = 0 + 0.1 / 0.5 = 0.2, B = min(1, 0.2) = 0.2;
        // 0.5 lies above B: (0.1 + 0.2) / 2.
        LimiterCase{"rising_above_ref_bound", {0.0, 0.1, 1.0}, 0.5, 0.5, kEven, true, 0.15},
        // c = 0.05: REF = 2 >= down, so B = down = 1: 1.2 lies above: (0.1 + 1) / 2;
        // 0.7 lies inside [0.1, 1] and stays; 0.05 lies below the upstream value.
        LimiterCase{"rising_above_downstream_bound", {0.0, 0.1, 1.0}, 1.2, 0.05, kEven, true, 0.55},
        LimiterCase{"rising_inside_bounds", {0.0, 0.1, 1.0}, 0.7, 0.05, kEven, true, 0.7},
        LimiterCase{"rising_below_upstream", {0.0, 0.1, 1.0}, 0.05, 0.05, kEven, true, 0.55},
        // Decreasing: DEL = -1, CURV = -0.8; c = 0.5: REF = 1 - 0.1 / 0.5 = 0.8,
        // B = max(0, 0.8) = 0.8. Inside [0.8, 0.9] stays; a negative value gives
        // 0; above the upstream value or positive below B: (0.9 + 0.8) / 2.
        LimiterCase{"falling_inside_bounds", {1.0, 0.9, 0.0}, 0.85, 0.5, kEven, true, 0.85},
        LimiterCase{"falling_negative_gets_zero", {1.0, 0.9, 0.0}, -0.1, 0.5, kEven, true, 0.0},
        LimiterCase{"falling_above_upstream", {1.0, 0.9, 0.0}, 0.95, 0.5, kEven, true, 0.85},
        LimiterCase{"falling_positive_below_bound", {1.0, 0.9, 0.0}, 0.5, 0.5, kEven, true, 0.85},
        // Toward the lower index the far value is the higher one: DEL =
        // -(2 - 0.75 - 0) = -1.25, CURV = 1.2 - 1.9 + 0 = -0.7, within 0.6 |DEL|:
        // the value stays. Toward the higher index the same stencil has DEL =
        // 0 - 0.75 - 0.5 = -1.25 and CURV = 0 - 1.9 + 0.8 = -1.1: limited, REF =
        // 1 - 0.5 / 0.5 = 0, B = max(0, 0) = 0, 0.7 > 0: (0.5 + 0) / 2.
        LimiterCase{"uneven_toward_lower_keeps", {1.0, 0.5, 0.0}, 0.7, -0.5, kUneven, false, 0.7},
        LimiterCase{"uneven_toward_higher_limits", {1.0, 0.5, 0.0}, 0.7, 0.5, kUneven, true, 0.25}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Horizontal faces.

// A channel of one layer over segments 2 .. 7, length 100, width 10.
std::unique_ptr<Model> uniform_channel(AdvectionScheme scheme) {
    zv::test::TransportBasin b;
    b.lengths = std::vector<double>(8, 100.0);
    b.thicknesses = {1.0, 1.0, 1.0};
    b.bottom = std::vector<std::int32_t>(8, 2);
    b.scheme = scheme;
    b.dlt = 100.0;
    return zv::test::transport_model(b);
}

// phi(i) = i^2, U = +-0.5 on every face, diffusivity 10: C = 0.5, A = 0.1.
// At face 4 toward I+1: F, U, D = 9, 16, 25; the classic QUICKEST value
//   (16 + 25)/2 - 0.5 (25 - 16)/2 - (1 - 0.25 - 0.6)(25 - 32 + 9)/6 = 18.2,
// gradient 9/100, flux 10 x 0.09 - 0.5 x 18.2 = -8.2. Toward I: D, U, F = 16,
// 25, 36: 20.5 + 2.25 - 0.15 x 2/6 = 22.7, gradient toward I+1 0.09, flux
// 0.9 + 0.5 x 22.7 = 12.25. Upwind: 0.1 x 9 - 0.5 x 16 = -7.1 and 0.9 + 0.5 x
// 25 = 13.4. The profile is smooth (CURV = 2, DEL = 16): ULTIMATE keeps the
// QUICKEST value.
struct HandFluxCase {
    AdvectionScheme scheme;
    double u;
    double expected;
};

class TransportHandFlux : public ::testing::TestWithParam<HandFluxCase> {};

TEST_P(TransportHandFlux, UniformChannel) {
    const auto [scheme, u, expected] = GetParam();
    auto m = uniform_channel(scheme);
    for (std::int32_t i = 1; i <= 8; ++i) {
        m->hyd.T_HEAT(kt, i) = static_cast<double>(i * i);
        m->hyd.U(kt, i) = u;
        m->hyd.HORIZ_DIFFUSIVITY_FACE(kt, i) = 10.0;
    }
    zv::HORIZONTAL_FACE_VALUES(*m);
    EXPECT_NEAR(m->hyd.HORIZ_FLUX(kt, 4), expected, kHand * std::fabs(expected));
}

INSTANTIATE_TEST_SUITE_P(Transport, TransportHandFlux,
                         ::testing::Values(HandFluxCase{AdvectionScheme::quickest, 0.5, -8.2},
                                           HandFluxCase{AdvectionScheme::quickest, -0.5, 12.25},
                                           HandFluxCase{AdvectionScheme::ultimate, 0.5, -8.2},
                                           HandFluxCase{AdvectionScheme::ultimate, -0.5, 12.25},
                                           HandFluxCase{AdvectionScheme::upwind, 0.5, -7.1},
                                           HandFluxCase{AdvectionScheme::upwind, -0.5, 13.4}));

// Lengths 50, 100, 300 around face 3, flow toward I+1 (F = 50, Uz = 100,
// D = 300): S = 400, d = 200, m = 100, Sig = 550; P = (20625, -15000, 55000),
// N = (-10000, -2500, 17500). U = 1, DLT = 100: C = 100/200 = 0.5;
// diffusivity 20: A = 2000/40000 = 0.05; T = 2e4 (0.25/6 + 0.05 - 1/6) = -1500.
// w_F = (-1500 + 2500)/20625 = 8/165, w_U = (-1500 + 625)/(-15000) + 3/4 =
// 97/120, w_D = (-1500 - 4375)/55000 + 1/4 = 63/440. With phi = 1, 2, 4 the
// face value is 1477/660 and G.phi = 37/6600: flux = 20 x 37/6600 - 1477/660
// = -1403/660.
TEST(TransportHorizontalFaces, NonUniformFaceByHand) {
    zv::test::TransportBasin b;
    b.lengths = {100.0, 50.0, 100.0, 300.0, 200.0, 200.0};
    b.thicknesses = {1.0, 1.0, 1.0};
    b.bottom = std::vector<std::int32_t>(6, 2);
    auto m = zv::test::transport_model(b);
    const double phi[] = {0.0, 1.0, 2.0, 4.0, 5.0, 5.0};
    for (std::int32_t i = 1; i <= 6; ++i) {
        m->hyd.T_HEAT(kt, i) = phi[i - 1];
        m->hyd.U(kt, i) = 1.0;
        m->hyd.HORIZ_DIFFUSIVITY_FACE(kt, i) = 20.0;
    }
    zv::HORIZONTAL_FACE_VALUES(*m);
    EXPECT_NEAR(m->hyd.HORIZ_FLUX(kt, 3), -1403.0 / 660.0, kHand * 3.0);
}

// The faces at the branch ends belong to the boundaries: not written.
TEST(TransportHorizontalFaces, EndFacesAreNotWritten) {
    for (AdvectionScheme s : {AdvectionScheme::upwind, AdvectionScheme::quickest, AdvectionScheme::ultimate}) {
        auto m = uniform_channel(s);
        for (std::int32_t i = 1; i <= 8; ++i) {
            m->hyd.T_HEAT(kt, i) = 1.0 + i;
            m->hyd.U(kt, i) = 0.3;
        }
        m->hyd.HORIZ_FLUX(kt, 1) = 77.0;
        m->hyd.HORIZ_FLUX(kt, 7) = 88.0;
        zv::HORIZONTAL_FACE_VALUES(*m);
        EXPECT_EQ(m->hyd.HORIZ_FLUX(kt, 1), 77.0);
        EXPECT_EQ(m->hyd.HORIZ_FLUX(kt, 7), 88.0);
        for (std::int32_t i = 2; i <= 6; ++i) EXPECT_NE(m->hyd.HORIZ_FLUX(kt, i), 0.0);
    }
}

// A cell that a face leaves out: the flux of the face is the same whatever
// the cell holds, and the same as with the cell holding the value that
// replaces it. A cell that the face uses changes its flux.
struct LeftOutCase {
    const char* name;
    double u;             // velocity of every face of layer 3
    std::int32_t face;    // the face, in layer 3
    std::int32_t cell;    // the cell of layer 3 that is changed
    std::int32_t stands_in;  // the cell whose value replaces it (0: the cell is used)
    // Changes of the fixture: a face of layer 3 whose velocity is reversed,
    // a segment whose bottom is raised to layer 2, a weir cell in layer 3.
    std::int32_t reversed_face = 0;
    std::int32_t shallow_segment = 0;
    std::int32_t weir_segment = 0;
};

class TransportLeftOutCells : public ::testing::TestWithParam<LeftOutCase> {};

TEST_P(TransportLeftOutCells, DoNotChangeTheFlux) {
    const LeftOutCase& p = GetParam();
    for (AdvectionScheme scheme : {AdvectionScheme::quickest, AdvectionScheme::ultimate}) {
        SCOPED_TRACE(scheme == AdvectionScheme::quickest ? "quickest" : "ultimate");
        zv::test::TransportBasin b;
        b.lengths = std::vector<double>(9, 100.0);
        b.thicknesses = {1.0, 1.0, 1.0, 1.0};
        b.bottom = std::vector<std::int32_t>(9, 3);
        if (p.shallow_segment != 0) b.bottom[p.shallow_segment - 1] = 2;
        b.scheme = scheme;
        auto m = zv::test::transport_model(b);
        if (p.weir_segment != 0) m->grid.INTERNAL_WEIR_CELL(3, p.weir_segment) = true;
        for (std::int32_t i = 1; i <= 9; ++i) {
            m->hyd.T_HEAT(3, i) = 10.0 + 0.37 * i * i - 0.05 * i * i * i;
            m->hyd.U(3, i) = p.u;
            m->hyd.HORIZ_DIFFUSIVITY_FACE(3, i) = 5.0;
        }
        if (p.reversed_face != 0) m->hyd.U(3, p.reversed_face) = -p.u;
        auto flux_with = [&](double value) {
            m->hyd.T_HEAT(3, p.cell) = value;
            zv::HORIZONTAL_FACE_VALUES(*m);
            return m->hyd.HORIZ_FLUX(3, p.face);
        };
        const double a = flux_with(-500.0);
        const double b2 = flux_with(900.0);
        if (p.stands_in == 0) {
            EXPECT_NE(a, b2);
        } else {
            EXPECT_EQ(a, b2);
            EXPECT_EQ(a, flux_with(m->hyd.T_HEAT(3, p.stands_in)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Transport, TransportLeftOutCells,
    ::testing::Values(
        // Toward I+1 at face 5: far 4, upstream 5, downstream 6.
        LeftOutCase{"toward_higher_uses_far", 0.4, 5, 4, 0},
        LeftOutCase{"toward_higher_far_fed_the_other_way", 0.4, 5, 4, 5, 4},
        LeftOutCase{"toward_higher_far_below_bottom", 0.4, 5, 4, 5, 0, 4},
        LeftOutCase{"toward_higher_far_behind_weir", 0.4, 5, 4, 5, 0, 0, 4},
        LeftOutCase{"toward_higher_weir_at_face_downstream", 0.4, 5, 6, 5, 0, 0, 5},
        // Toward I at face 4: downstream 4, upstream 5, far 6.
        LeftOutCase{"toward_lower_uses_far", -0.4, 4, 6, 0},
        LeftOutCase{"toward_lower_far_fed_the_other_way", -0.4, 4, 6, 5, 5},
        LeftOutCase{"toward_lower_far_below_bottom", -0.4, 4, 6, 5, 0, 6},
        LeftOutCase{"toward_lower_far_behind_weir", -0.4, 4, 6, 5, 0, 0, 5},
        // The last face of the branch (7, between 7 and 8) has no far cell.
        LeftOutCase{"toward_lower_last_face", -0.4, 7, 9, 8},
        // A weir at the face toward I: every value is the downstream one.
        LeftOutCase{"toward_lower_weir_upstream", -0.4, 4, 5, 4, 0, 0, 4},
        LeftOutCase{"toward_lower_weir_far", -0.4, 4, 6, 4, 0, 0, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// A linear profile phi = 3 + 0.02 x is carried exactly on a uniform grid:
// the face value is the profile at the centre of the water that crosses the
// face in the step, x_f - U DLT/2, the gradient its slope.
TEST(TransportHorizontalFaces, LinearProfileIsExactOnAUniformGrid) {
    for (AdvectionScheme scheme : {AdvectionScheme::quickest, AdvectionScheme::ultimate})
        for (double u : {0.3, -0.45}) {
            SCOPED_TRACE(testing::Message() << "u " << u);
            auto m = uniform_channel(scheme);
            auto profile = [](double x) { return 3.0 + 0.02 * x; };
            for (std::int32_t i = 1; i <= 8; ++i) {
                m->hyd.T_HEAT(kt, i) = profile(100.0 * (i - 0.5));
                m->hyd.U(kt, i) = u;
                m->hyd.HORIZ_DIFFUSIVITY_FACE(kt, i) = 7.0;
            }
            zv::HORIZONTAL_FACE_VALUES(*m);
            // The last face toward I stands its far value in by the upstream one.
            const std::int32_t last = u > 0.0 ? 6 : 5;
            for (std::int32_t i = 2; i <= last; ++i) {
                const double expected = 7.0 * 0.02 - u * profile(100.0 * i - 0.5 * u * 100.0);
                EXPECT_NEAR(m->hyd.HORIZ_FLUX(kt, i), expected, 1e-13) << "face " << i;
            }
        }
}

// ---------------------------------------------------------------------------
// Vertical interfaces.

// One column (segment 2), layers 2 .. 6 of thickness 1, width 10; the
// surface cell 0.6 thick. phi = 20, 18, 17, 16.5, 16 down the column.
std::unique_ptr<Model> column(AdvectionScheme scheme, double surface_thickness) {
    zv::test::TransportBasin b;
    b.lengths = {100.0, 100.0, 100.0};
    b.thicknesses = std::vector<double>(7, 1.0);
    b.bottom = {6, 6, 6};
    b.scheme = scheme;
    b.dlt = 100.0;
    auto m = zv::test::transport_model(b);
    zv::test::set_surface_cell(*m, 2, surface_thickness, surface_thickness);
    const double phi[] = {20.0, 18.0, 17.0, 16.5, 16.0};
    for (std::int32_t k = 2; k <= 6; ++k) {
        m->hyd.T_HEAT(k, 2) = phi[k - 2];
        m->hyd.VERT_DIFFUSIVITY_CAPPED(k, 2) = 1e-4;
    }
    return m;
}

// Rows touched by the surface cell, thickness h_s = 0.6, DLT = 100, Kz = 1e-4.
// Downward at KT: F = Uz = 0.6, D = 1, d = 0.8; W = 1e-3 gives C = 1/8, A =
// 1/64; the far value is the surface value: phi_f = 19.5212053571..., flux
// -17491/896000. Upward at KT: D = 0.6, Uz = 1, F = 1 (phi 20, 18, 17): C =
// -1/8, flux 36293/1920000. Downward at KT+1: F = 0.6, Uz = D = 1, d = 1, C =
// 0.1, A = 0.01 (phi 20, 18, 17): flux -83/4800. With the nominal thickness
// the first would be 19.41 x -1e-3: the rows follow the surface.
struct SurfaceRowCase {
    const char* name;
    std::int32_t k;
    double w;
    double expected;
};

class TransportSurfaceRows : public ::testing::TestWithParam<SurfaceRowCase> {};

TEST_P(TransportSurfaceRows, FollowTheSurfaceThickness) {
    const SurfaceRowCase& p = GetParam();
    auto m = column(AdvectionScheme::quickest, 0.6);
    m->hyd.W(p.k, 2) = p.w;
    zv::VERTICAL_FACE_VALUES(*m);
    EXPECT_NEAR(m->transport.VERT_FLUX(p.k, 2), p.expected, kHand * std::fabs(p.expected));
}

INSTANTIATE_TEST_SUITE_P(Transport, TransportSurfaceRows,
                         ::testing::Values(SurfaceRowCase{"surface_down", 2, 1e-3, -17491.0 / 896000.0},
                                           SurfaceRowCase{"surface_up", 2, -1e-3, 36293.0 / 1920000.0},
                                           SurfaceRowCase{"below_surface_down", 3, 1e-3, -83.0 / 4800.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TransportVerticalFaces, UpwindAndTheLimiterAtTheSurface) {
    // Upwind: the value of the cell the flow leaves.
    auto m = column(AdvectionScheme::upwind, 0.6);
    m->hyd.W(2, 2) = 1e-3;
    m->hyd.W(4, 2) = -2e-3;
    zv::VERTICAL_FACE_VALUES(*m);
    EXPECT_EQ(m->transport.VERT_FLUX(2, 2), -1e-3 * 20.0);
    EXPECT_EQ(m->transport.VERT_FLUX(4, 2), 2e-3 * 16.5);
    // ULTIMATE downward at the surface: far = upstream and the curvature 1,
    // -2, 1 make |CURV| = |DEL|: the upstream value.
    m = column(AdvectionScheme::ultimate, 0.6);
    m->hyd.W(2, 2) = 1e-3;
    zv::VERTICAL_FACE_VALUES(*m);
    EXPECT_EQ(m->transport.VERT_FLUX(2, 2), -1e-3 * 20.0);
}

TEST(TransportVerticalFaces, UpwardAboveTheBottomLeavesTheCellBelowOut) {
    for (AdvectionScheme scheme : {AdvectionScheme::quickest, AdvectionScheme::ultimate}) {
        auto m = column(scheme, 1.0);
        m->hyd.W(5, 2) = -1e-3;  // interface between layer 5 and the bottom layer 6
        auto flux_with = [&](double value) {
            m->hyd.T_HEAT(7, 2) = value;
            zv::VERTICAL_FACE_VALUES(*m);
            return m->transport.VERT_FLUX(5, 2);
        };
        EXPECT_EQ(flux_with(-300.0), flux_with(m->hyd.T_HEAT(6, 2)));
        EXPECT_NE(m->transport.VERT_FLUX(5, 2), 0.0);
    }
}

TEST(TransportVerticalFaces, ASegmentOfOneLayerHasNoInterface) {
    for (AdvectionScheme scheme : {AdvectionScheme::upwind, AdvectionScheme::quickest, AdvectionScheme::ultimate}) {
        auto m = uniform_channel(scheme);
        for (std::int32_t i = 1; i <= 8; ++i) {
            m->hyd.T_HEAT(kt, i) = 1.0 + i;
            m->hyd.W(kt, i) = 1e-3;
            m->transport.VERT_FLUX(kt, i) = 55.0;
        }
        zv::VERTICAL_FACE_VALUES(*m);
        for (std::int32_t i = 1; i <= 8; ++i) EXPECT_EQ(m->transport.VERT_FLUX(kt, i), 55.0);
    }
}

// A linear profile in depth at a surface cell of nominal thickness, W of
// either sign: the face value is the profile at the interface moved back by
// W DLT/2. Left out: the surface interface downward (its far value is the
// surface cell itself) and the interface above the bottom upward.
TEST(TransportVerticalFaces, LinearProfileIsExactOnAUniformColumn) {
    for (AdvectionScheme scheme : {AdvectionScheme::quickest, AdvectionScheme::ultimate})
        for (double w : {1.5e-3, -2.5e-3}) {
            SCOPED_TRACE(testing::Message() << "w " << w);
            auto m = column(scheme, 1.0);
            auto profile = [](double depth) { return 20.0 - 0.8 * depth; };
            for (std::int32_t k = 2; k <= 7; ++k) {
                m->hyd.T_HEAT(k, 2) = profile(k - 1.5);
                m->hyd.W(k, 2) = w;
            }
            zv::VERTICAL_FACE_VALUES(*m);
            const std::int32_t first = w > 0.0 ? 3 : 2;
            const std::int32_t last = w > 0.0 ? 5 : 4;
            for (std::int32_t k = first; k <= last; ++k) {
                const double depth = (k - 1.0) - 0.5 * w * 100.0;
                EXPECT_NEAR(m->transport.VERT_FLUX(k, 2), -w * profile(depth), 1e-15) << "K " << k;
            }
        }
}

}  // namespace
