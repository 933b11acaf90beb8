// Start-up interpolation weights of the transport: hand values on a uniform
// grid, the classic QUICKEST face weights, weights that sum to one and keep a
// linear profile exact on a non-uniform grid, the far-cell substitutions at
// the bottom and at internal weirs, and the limiter curvature.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "heat_transport/advection_weights.h"
#include "model_fixture.h"

namespace zv {
namespace {

constexpr double kTight = 1e-12;

// One waterbody per branch; branch b covers segments first[b] .. last[b].
struct Layout {
    std::vector<double> lengths;      // per segment, 1 .. NSEGMENT
    std::vector<double> thicknesses;  // per layer, 1 .. NLAYER (every waterbody)
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> last;
    std::vector<bool> ultimate;
};

std::unique_ptr<Model> model_for(const Layout& l) {
    const auto ns = static_cast<std::int32_t>(l.lengths.size());
    const auto nl = static_cast<std::int32_t>(l.thicknesses.size());
    const auto nb = static_cast<std::int32_t>(l.first.size());
    auto m = test::allocated_model(
        {.NWBODY = nb, .NBRANCH = nb, .NSEGMENT = ns, .NLAYER = nl, .NDATEMAX = 1});
    Grid& g = m->grid;
    for (std::int32_t i = 1; i <= ns; ++i) {
        g.SEG_LENGTH(i) = l.lengths[i - 1];
        g.BOTTOM_LAYER(i) = nl - 1;
    }
    for (std::int32_t i = 1; i <= ns - 1; ++i)
        g.SEG_LENGTH_AVG(i) = 0.5 * (g.SEG_LENGTH(i) + g.SEG_LENGTH(i + 1));
    for (std::int32_t jw = 1; jw <= nb; ++jw) {
        g.WB_FIRST_BRANCH(jw) = jw;
        g.WB_LAST_BRANCH(jw) = jw;
        g.BR_FIRST_SEG(jw) = l.first[jw - 1];
        g.BR_LAST_SEG(jw) = l.last[jw - 1];
        m->opt.ULTIMATE_ON(jw) = l.ultimate[jw - 1];
        for (std::int32_t k = 1; k <= nl; ++k) g.LAYER_THICKNESS(k, jw) = l.thicknesses[k - 1];
        for (std::int32_t k = 1; k <= nl - 1; ++k)
            g.LAYER_CENTRE_DIST(k, jw) = 0.5 * (l.thicknesses[k - 1] + l.thicknesses[k]);
    }
    return m;
}

// A single branch over segments 2 .. NSEGMENT-1.
Layout one_branch(std::vector<double> lengths, std::vector<double> thicknesses) {
    const auto ns = static_cast<std::int32_t>(lengths.size());
    return {std::move(lengths), std::move(thicknesses), {2}, {ns - 1}, {true}};
}

struct Weights {
    double far, up, down;
};

// Face weights at Courant number c and diffusion number a from the stored
// geometry of one face.
Weights face_weights(double up_sq, double lin_up, double lin_down, double p_f, double p_u,
                     double p_d, double n_f, double n_u, double n_d, double c, double a) {
    const double t = 2.0 * up_sq * (c * c / 6.0 + a - 1.0 / 6.0);
    const double ac = std::fabs(c);
    return {(t - ac * n_f / 2.0) / p_f, (t - ac * n_u / 2.0) / p_u + lin_up,
            (t - ac * n_d / 2.0) / p_d + lin_down};
}

Weights horizontal(const TransportStorage& t, int k, int i, int dir, double c, double a) {
    return face_weights(t.QH_UP_SQ(k, i, dir), t.QH_LIN_UP(k, i, dir), t.QH_LIN_DOWN(k, i, dir),
                        t.QH_DEN_FAR(k, i, dir), t.QH_DEN_UP(k, i, dir), t.QH_DEN_DOWN(k, i, dir),
                        t.QH_NUM_FAR(k, i, dir), t.QH_NUM_UP(k, i, dir), t.QH_NUM_DOWN(k, i, dir),
                        c, a);
}

Weights vertical(const TransportStorage& t, int k, int dir, int jw, double c, double a) {
    return face_weights(t.QV_UP_SQ(k, dir, jw), t.QV_LIN_UP(k, dir, jw), t.QV_LIN_DOWN(k, dir, jw),
                        t.QV_DEN_FAR(k, dir, jw), t.QV_DEN_UP(k, dir, jw),
                        t.QV_DEN_DOWN(k, dir, jw), t.QV_NUM_FAR(k, dir, jw),
                        t.QV_NUM_UP(k, dir, jw), t.QV_NUM_DOWN(k, dir, jw), c, a);
}

// ---------------------------------------------------------------------------
// Uniform grid: hand values. With Uz = D = F = L: Sig = 4L, P = (2L^2, -L^2,
// 2L^2), N = (0, L^2, 2L^2), d = L, G = (0, -1/L, 1/L).

struct UniformCase {
    double length;
    double thickness;
};

class AdvectionWeightsUniform : public ::testing::TestWithParam<UniformCase> {};

TEST_P(AdvectionWeightsUniform, StoredValuesMatchHandCalculation) {
    const auto [len, h] = GetParam();
    auto m = model_for(one_branch(std::vector<double>(8, len), std::vector<double>(6, h)));
    ADVECTION_INTERPOLATION_WEIGHTS(*m);
    const TransportStorage& t = m->transport;
    const double l2 = len * len;
    for (int dir = 1; dir <= 2; ++dir)
        for (int i = 2; i <= 6; ++i)
            for (int k = 2; k <= 5; ++k) {
                SCOPED_TRACE(testing::Message() << "dir " << dir << " I " << i << " K " << k);
                EXPECT_DOUBLE_EQ(t.QH_CENTRE_DIST(k, i), len);
                EXPECT_DOUBLE_EQ(t.QH_UP_SQ(k, i, dir), l2);
                EXPECT_DOUBLE_EQ(t.QH_LIN_UP(k, i, dir), 0.5);
                EXPECT_DOUBLE_EQ(t.QH_LIN_DOWN(k, i, dir), 0.5);
                EXPECT_DOUBLE_EQ(t.QH_DEN_FAR(k, i, dir), 2.0 * l2);
                EXPECT_DOUBLE_EQ(t.QH_DEN_UP(k, i, dir), -l2);
                EXPECT_DOUBLE_EQ(t.QH_DEN_DOWN(k, i, dir), 2.0 * l2);
                EXPECT_DOUBLE_EQ(t.QH_NUM_FAR(k, i, dir), 0.0);
                EXPECT_DOUBLE_EQ(t.QH_NUM_UP(k, i, dir), l2);
                EXPECT_DOUBLE_EQ(t.QH_NUM_DOWN(k, i, dir), 2.0 * l2);
                EXPECT_DOUBLE_EQ(t.QH_GRAD_FAR(k, i, dir), 0.0);
                EXPECT_DOUBLE_EQ(t.QH_GRAD_UP(k, i, dir), -1.0 / len);
                EXPECT_DOUBLE_EQ(t.QH_GRAD_DOWN(k, i, dir), 1.0 / len);
            }
    const double h2 = h * h;
    for (int dir = 1; dir <= 2; ++dir)
        for (int k = 2; k <= (dir == 1 ? 5 : 4); ++k) {
            SCOPED_TRACE(testing::Message() << "vertical dir " << dir << " K " << k);
            EXPECT_DOUBLE_EQ(t.QV_CENTRE_DIST(k, 1), h);
            EXPECT_DOUBLE_EQ(t.QV_UP_SQ(k, dir, 1), h2);
            EXPECT_DOUBLE_EQ(t.QV_LIN_UP(k, dir, 1), 0.5);
            EXPECT_DOUBLE_EQ(t.QV_LIN_DOWN(k, dir, 1), 0.5);
            EXPECT_DOUBLE_EQ(t.QV_DEN_FAR(k, dir, 1), 2.0 * h2);
            EXPECT_DOUBLE_EQ(t.QV_DEN_UP(k, dir, 1), -h2);
            EXPECT_DOUBLE_EQ(t.QV_DEN_DOWN(k, dir, 1), 2.0 * h2);
            EXPECT_DOUBLE_EQ(t.QV_NUM_FAR(k, dir, 1), 0.0);
            EXPECT_DOUBLE_EQ(t.QV_NUM_UP(k, dir, 1), h2);
            EXPECT_DOUBLE_EQ(t.QV_NUM_DOWN(k, dir, 1), 2.0 * h2);
        }
    // Limiter curvature of equal spacing: ratio 1 and the weights 1, -2, 1.
    for (int i = 2; i <= 7; ++i) {
        EXPECT_DOUBLE_EQ(t.QH_CURV_RATIO(i), 1.0);
        EXPECT_DOUBLE_EQ(t.QH_CURV_NEXT(i), 1.0);
        EXPECT_DOUBLE_EQ(t.QH_CURV_SELF(i), -2.0);
        EXPECT_DOUBLE_EQ(t.QH_CURV_PREV(i), 1.0);
    }
    for (int k = 2; k <= 5; ++k) {
        EXPECT_DOUBLE_EQ(t.QV_CURV_RATIO(k, 1), 1.0);
        EXPECT_DOUBLE_EQ(t.QV_CURV_NEXT(k, 1), 1.0);
        EXPECT_DOUBLE_EQ(t.QV_CURV_SELF(k, 1), -2.0);
        EXPECT_DOUBLE_EQ(t.QV_CURV_PREV(k, 1), 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(AdvectionWeights, AdvectionWeightsUniform,
                         ::testing::Values(UniformCase{1.0, 1.0}, UniformCase{250.0, 0.5},
                                           UniformCase{1500.0, 2.0}));

// Uniform grid face weights: the classic QUICKEST expression
//   Phi_f = (U + D)/2 - |C|(D - U)/2 - (1 - C^2 - 6A)(D - 2U + F)/6,
// i.e. w_F = -X, w_U = 1/2 + |C|/2 + 2X, w_D = 1/2 - |C|/2 - X, X = (1 - C^2 -
// 6A)/6.
struct QuickestCase {
    double c, a;
    Weights expected;
};

class AdvectionWeightsQuickest : public ::testing::TestWithParam<QuickestCase> {};

TEST_P(AdvectionWeightsQuickest, UniformFaceWeightsAreTheClassicOnes) {
    const auto& [c, a, w] = GetParam();
    auto m = model_for(one_branch(std::vector<double>(8, 300.0), std::vector<double>(6, 1.5)));
    ADVECTION_INTERPOLATION_WEIGHTS(*m);
    const TransportStorage& t = m->transport;
    for (int dir = 1; dir <= 2; ++dir) {
        for (int i = 2; i <= 6; ++i) {
            const Weights got = horizontal(t, 3, i, dir, c, a);
            EXPECT_NEAR(got.far, w.far, kTight);
            EXPECT_NEAR(got.up, w.up, kTight);
            EXPECT_NEAR(got.down, w.down, kTight);
        }
        for (int k = 2; k <= 4; ++k) {
            const Weights got = vertical(t, k, dir, 1, c, a);
            EXPECT_NEAR(got.far, w.far, kTight);
            EXPECT_NEAR(got.up, w.up, kTight);
            EXPECT_NEAR(got.down, w.down, kTight);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AdvectionWeights, AdvectionWeightsQuickest,
                         ::testing::Values(
                             // No motion: the cell-average third-order weights -1/6, 5/6, 1/3.
                             QuickestCase{0.0, 0.0, {-1.0 / 6.0, 5.0 / 6.0, 1.0 / 3.0}},
                             // Courant number one moves the upstream cell exactly onto the face.
                             QuickestCase{1.0, 0.0, {0.0, 1.0, 0.0}},
                             QuickestCase{-1.0, 0.0, {0.0, 1.0, 0.0}},
                             QuickestCase{0.5, 0.0, {-0.125, 1.0, 0.125}},
                             QuickestCase{-0.5, 0.1, {-0.025, 0.8, 0.225}},
                             // 6A = 1 - C^2 cancels the curvature term: plain upwind-weighted
                             // linear.
                             QuickestCase{0.2, 0.16, {0.0, 0.6, 0.4}}));

// ---------------------------------------------------------------------------
// Non-uniform grid.

const std::vector<double> kLengths{70.0, 120.0, 45.0, 300.0, 80.0, 510.0, 33.0, 260.0, 90.0};
const std::vector<double> kThicknesses{0.7, 1.3, 0.4, 2.5, 0.9, 1.6, 3.1};

// Sizes along the flow of a stored horizontal face.
struct Roles {
    double far, up, down;
};

Roles horizontal_roles(const std::vector<double>& len, int i, int dir) {
    if (dir == 1) return {len[i - 2], len[i - 1], len[i]};
    return {len[i + 1], len[i], len[i - 1]};
}

Roles vertical_roles(const std::vector<double>& h, int k, int dir) {
    if (dir == 1) return {h[k - 2], h[k - 1], h[k]};
    return {h[k + 1], h[k], h[k - 1]};
}

// Value at the face of cell averages of Phi = x (x along the flow, face at 0).
double linear_face_value(const Weights& w, const Roles& r) {
    return w.far * (-(r.up + 0.5 * r.far)) + w.up * (-0.5 * r.up) + w.down * (0.5 * r.down);
}

class AdvectionWeightsNonUniform : public ::testing::TestWithParam<std::pair<double, double>> {};

TEST_P(AdvectionWeightsNonUniform, FaceWeightsSumToOne) {
    const auto [c, a] = GetParam();
    auto m = model_for(one_branch(kLengths, kThicknesses));
    ADVECTION_INTERPOLATION_WEIGHTS(*m);
    const TransportStorage& t = m->transport;
    const int ns = static_cast<int>(kLengths.size());
    const int nl = static_cast<int>(kThicknesses.size());
    for (int dir = 1; dir <= 2; ++dir) {
        for (int i = 2; i <= (dir == 1 ? ns - 1 : ns - 2); ++i)
            for (int k = 2; k <= nl - 1; ++k) {
                SCOPED_TRACE(testing::Message() << "dir " << dir << " I " << i << " K " << k);
                const Weights w = horizontal(t, k, i, dir, c, a);
                EXPECT_NEAR(w.far + w.up + w.down, 1.0, kTight);
                const double gf = t.QH_GRAD_FAR(k, i, dir);
                const double gu = t.QH_GRAD_UP(k, i, dir);
                const double gd = t.QH_GRAD_DOWN(k, i, dir);
                EXPECT_NEAR(gf + gu + gd, 0.0, kTight * (std::fabs(gu) + std::fabs(gd)));
            }
        for (int k = 2; k <= (dir == 1 ? nl - 1 : nl - 2); ++k) {
            SCOPED_TRACE(testing::Message() << "vertical dir " << dir << " K " << k);
            const Weights w = vertical(t, k, dir, 1, c, a);
            EXPECT_NEAR(w.far + w.up + w.down, 1.0, kTight);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AdvectionWeights, AdvectionWeightsNonUniform,
                         ::testing::Values(std::pair{0.0, 0.0}, std::pair{0.3, 0.0},
                                           std::pair{-0.8, 0.05}, std::pair{1.0, 0.2}));

TEST(AdvectionWeightsNonUniformGrid, StillWaterKeepsALinearProfileExact) {
    auto m = model_for(one_branch(kLengths, kThicknesses));
    ADVECTION_INTERPOLATION_WEIGHTS(*m);
    const TransportStorage& t = m->transport;
    const int ns = static_cast<int>(kLengths.size());
    const int nl = static_cast<int>(kThicknesses.size());
    for (int dir = 1; dir <= 2; ++dir) {
        for (int i = 2; i <= (dir == 1 ? ns - 1 : ns - 2); ++i) {
            const Roles r = horizontal_roles(kLengths, i, dir);
            EXPECT_DOUBLE_EQ(t.QH_CENTRE_DIST(3, i), 0.5 * (r.up + r.down));
            EXPECT_NEAR(linear_face_value(horizontal(t, 3, i, dir, 0.0, 0.0), r), 0.0,
                        kTight * r.up)
                << "dir " << dir << " I " << i;
        }
        for (int k = 2; k <= (dir == 1 ? nl - 1 : nl - 2); ++k) {
            const Roles r = vertical_roles(kThicknesses, k, dir);
            EXPECT_DOUBLE_EQ(t.QV_CENTRE_DIST(k, 1), 0.5 * (r.up + r.down));
            EXPECT_NEAR(linear_face_value(vertical(t, k, dir, 1, 0.0, 0.0), r), 0.0, kTight * r.up)
                << "vertical dir " << dir << " K " << k;
        }
    }
}

// Curvature times size^2 of Phi = x^2 at the cell centres is 2 size^2.
TEST(AdvectionWeightsNonUniformGrid, CurvatureOfAParabolaIsTwiceTheSizeSquared) {
    auto m = model_for(one_branch(kLengths, kThicknesses));
    ADVECTION_INTERPOLATION_WEIGHTS(*m);
    const TransportStorage& t = m->transport;
    auto centres = [](const std::vector<double>& sizes) {
        std::vector<double> x(sizes.size());
        double edge = 0.0;
        for (std::size_t j = 0; j < sizes.size(); ++j) {
            x[j] = edge + 0.5 * sizes[j];
            edge += sizes[j];
        }
        return x;
    };
    const std::vector<double> xs = centres(kLengths);
    for (int i = 2; i <= static_cast<int>(kLengths.size()) - 1; ++i) {
        const double prev = xs[i - 2], self = xs[i - 1], next = xs[i];
        const double curv = t.QH_CURV_NEXT(i) * next * next + t.QH_CURV_SELF(i) * self * self +
                            t.QH_CURV_PREV(i) * prev * prev;
        const double len = kLengths[i - 1];
        EXPECT_NEAR(curv, 2.0 * len * len, 1e-9 * len * len) << "I " << i;
        EXPECT_NEAR(t.QH_CURV_RATIO(i), (self - prev) / (next - self), kTight * t.QH_CURV_RATIO(i));
    }
    const std::vector<double> zs = centres(kThicknesses);
    for (int k = 2; k <= static_cast<int>(kThicknesses.size()) - 1; ++k) {
        const double prev = zs[k - 2], self = zs[k - 1], next = zs[k];
        const double curv = t.QV_CURV_NEXT(k, 1) * next * next +
                            t.QV_CURV_SELF(k, 1) * self * self + t.QV_CURV_PREV(k, 1) * prev * prev;
        const double h = kThicknesses[k - 1];
        EXPECT_NEAR(curv, 2.0 * h * h, 1e-9 * h * h) << "K " << k;
        EXPECT_NEAR(t.QV_CURV_RATIO(k, 1), (self - prev) / (next - self), kTight);
    }
}

// ---------------------------------------------------------------------------
// Far cell of a face. Direction 1 at face 3: F = L(2) = 50, Uz = L(3) = 100,
// D = L(4) = 300. With F = 50: P_F = 150 x 550 / 4 = 20625, N_U = (50 + 200 -
// 300) x 100 / 2 = -2500; with F = Uz = 100: P_F = 200 x 600 / 4 = 30000, N_U =
// 0. Direction 2 at face 2: D = L(2) = 50, Uz = L(3) = 100, F = L(4) = 300.
// With F = 300: P_F = 400 x 550 / 4 = 55000; with F = Uz: P_F = 200 x 350 / 4 =
// 17500.

struct FarCellCase {
    const char* name;
    int bottom_seg2;  // BOTTOM_LAYER(2)
    int bottom_seg4;  // BOTTOM_LAYER(4)
    int weir_seg;     // segment whose face carries a weir in layer 3 (0: none)
    double den_far_1, num_up_1, den_far_2;
};

class AdvectionWeightsFarCell : public ::testing::TestWithParam<FarCellCase> {};

TEST_P(AdvectionWeightsFarCell, SubstitutesTheUpstreamSize) {
    const FarCellCase& p = GetParam();
    auto m = model_for(one_branch({100.0, 50.0, 100.0, 300.0, 200.0, 200.0}, std::vector(5, 1.0)));
    m->grid.BOTTOM_LAYER(2) = p.bottom_seg2;
    m->grid.BOTTOM_LAYER(4) = p.bottom_seg4;
    if (p.weir_seg != 0) m->grid.INTERNAL_WEIR_CELL(3, p.weir_seg) = true;
    ADVECTION_INTERPOLATION_WEIGHTS(*m);
    const TransportStorage& t = m->transport;
    EXPECT_DOUBLE_EQ(t.QH_DEN_FAR(3, 3, 1), p.den_far_1);
    EXPECT_DOUBLE_EQ(t.QH_NUM_UP(3, 3, 1), p.num_up_1);
    EXPECT_DOUBLE_EQ(t.QH_DEN_FAR(3, 2, 2), p.den_far_2);
    // The near cells are never replaced.
    EXPECT_DOUBLE_EQ(t.QH_UP_SQ(3, 3, 1), 100.0 * 100.0);
    EXPECT_DOUBLE_EQ(t.QH_LIN_UP(3, 3, 1), 0.75);
    EXPECT_DOUBLE_EQ(t.QH_UP_SQ(3, 2, 2), 100.0 * 100.0);
    EXPECT_DOUBLE_EQ(t.QH_LIN_UP(3, 2, 2), 1.0 / 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    AdvectionWeights, AdvectionWeightsFarCell,
    ::testing::Values(FarCellCase{"open", 4, 4, 0, 20625.0, -2500.0, 55000.0},
                      FarCellCase{"deep", 3, 3, 0, 20625.0, -2500.0, 55000.0},
                      FarCellCase{"far_below_bottom", 2, 2, 0, 30000.0, 0.0, 17500.0},
                      FarCellCase{"weir_at_the_face", 4, 4, 3, 30000.0, 0.0, 55000.0},
                      FarCellCase{"weir_upstream_of_the_face", 4, 4, 2, 20625.0, -2500.0, 55000.0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Rows the scheme never uses keep their start value: the boundary layers, the
// toward-lower face of the last segment and the toward-lower interface above
// the bottom boundary layer.
TEST(AdvectionWeightsRanges, BoundaryRowsAreLeftAlone) {
    auto m = model_for(one_branch(kLengths, kThicknesses));
    ADVECTION_INTERPOLATION_WEIGHTS(*m);
    const TransportStorage& t = m->transport;
    const int ns = static_cast<int>(kLengths.size());
    const int nl = static_cast<int>(kThicknesses.size());
    for (int i = 1; i <= ns; ++i)
        for (int dir = 1; dir <= 2; ++dir) {
            EXPECT_EQ(t.QH_DEN_UP(1, i, dir), 0.0);
            EXPECT_EQ(t.QH_DEN_UP(nl, i, dir), 0.0);
        }
    for (int k = 1; k <= nl; ++k) {
        EXPECT_EQ(t.QH_DEN_UP(k, 1, 1), 0.0);
        EXPECT_EQ(t.QH_DEN_UP(k, ns, 1), 0.0);
        EXPECT_EQ(t.QH_DEN_UP(k, ns - 1, 2), 0.0);
    }
    EXPECT_LT(t.QH_DEN_UP(3, ns - 1, 1),
              0.0);  // the last toward-higher face is stored
    EXPECT_EQ(t.QV_DEN_UP(1, 1, 1), 0.0);
    EXPECT_EQ(t.QV_DEN_UP(nl, 1, 1), 0.0);
    EXPECT_LT(t.QV_DEN_UP(nl - 1, 1, 1), 0.0);
    EXPECT_EQ(t.QV_DEN_UP(nl - 1, 2, 1), 0.0);
    EXPECT_LT(t.QV_DEN_UP(nl - 2, 2, 1), 0.0);
}

// Curvature belongs to ULTIMATE waterbodies only; the segments of the other
// waterbody keep their start value.
TEST(AdvectionWeightsRanges, CurvatureOnlyForUltimateWaterbodies) {
    auto m =
        model_for({std::vector<double>(10, 100.0), kThicknesses, {2, 7}, {4, 9}, {false, true}});
    ADVECTION_INTERPOLATION_WEIGHTS(*m);
    const TransportStorage& t = m->transport;
    for (int i = 1; i <= 10; ++i) {
        const bool ultimate = i >= 7 && i <= 9;
        EXPECT_EQ(t.QH_CURV_SELF(i), ultimate ? -2.0 : 0.0) << "I " << i;
    }
    for (int k = 2; k <= 6; ++k) {
        EXPECT_EQ(t.QV_CURV_SELF(k, 1), 0.0);
        EXPECT_LT(t.QV_CURV_SELF(k, 2), 0.0);
    }
    // Interpolation weights are geometric: both waterbodies get them.
    EXPECT_LT(t.QV_DEN_UP(3, 1, 1), 0.0);
    EXPECT_LT(t.QV_DEN_UP(3, 1, 2), 0.0);
}

// ---------------------------------------------------------------------------
// Degenerate grids: no value is infinite or undefined.

bool all_finite(const View<const double, 3>& a) {
    for (double v : a)
        if (!std::isfinite(v)) return false;
    return true;
}

TEST(AdvectionWeightsDegenerate, ZeroLengthsOutsideTheBranchesGiveFiniteWeights) {
    // Segments 5, 6 and 7 lie between the branches with no length.
    auto m = model_for({{100.0, 100.0, 120.0, 100.0, 0.0, 0.0, 0.0, 90.0, 90.0, 90.0},
                        kThicknesses,
                        {2, 8},
                        {4, 9},
                        {true, true}});
    ADVECTION_INTERPOLATION_WEIGHTS(*m);
    const TransportStorage& t = m->transport;
    for (const auto* a : {&t.QH_UP_SQ, &t.QH_LIN_UP, &t.QH_LIN_DOWN, &t.QH_DEN_FAR, &t.QH_DEN_UP,
                          &t.QH_DEN_DOWN, &t.QH_NUM_FAR, &t.QH_NUM_UP, &t.QH_NUM_DOWN,
                          &t.QH_GRAD_FAR, &t.QH_GRAD_UP, &t.QH_GRAD_DOWN})
        EXPECT_TRUE(all_finite(a->view()));
    for (double v : t.QH_CENTRE_DIST.view()) EXPECT_TRUE(std::isfinite(v));
    // The face between two segments without length carries nothing.
    EXPECT_EQ(t.QH_CENTRE_DIST(3, 5), 0.0);
    EXPECT_EQ(t.QH_GRAD_UP(3, 6, 1), 0.0);
    // A face with one real cell keeps its weights and they still sum to one.
    const Weights w = horizontal(t, 3, 4, 1, 0.4, 0.05);
    EXPECT_NEAR(w.far + w.up + w.down, 1.0, kTight);
}

TEST(AdvectionWeightsDegenerate, BranchAtTheFirstSegmentGetsNeutralCurvature) {
    auto m = model_for({std::vector<double>(6, 100.0), kThicknesses, {1}, {5}, {true}});
    m->grid.SEG_LENGTH(2) = 300.0;
    m->grid.SEG_LENGTH_AVG(1) = 200.0;
    m->grid.SEG_LENGTH_AVG(2) = 200.0;
    ADVECTION_INTERPOLATION_WEIGHTS(*m);
    const TransportStorage& t = m->transport;
    EXPECT_EQ(t.QH_CURV_RATIO(1), 1.0);
    EXPECT_EQ(t.QH_CURV_NEXT(1), 1.0);
    EXPECT_EQ(t.QH_CURV_SELF(1), -2.0);
    EXPECT_EQ(t.QH_CURV_PREV(1), 1.0);
    // Segment 2: h1 = h2 = 200, size 300: next = 2 x 300^2 / (400 x 200) = 2.25.
    EXPECT_DOUBLE_EQ(t.QH_CURV_NEXT(2), 2.25);
    EXPECT_DOUBLE_EQ(t.QH_CURV_SELF(2), -4.5);
}

}  // namespace
}  // namespace zv
