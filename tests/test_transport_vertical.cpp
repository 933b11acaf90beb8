// The implicit vertical step of the transport: the tridiagonal solve against
// dense Gaussian elimination of the same systems, the coefficients of the
// columns keeping their content, two layers that mix by the factor worked
// by hand, a spike that spreads symmetrically with the variance of implicit
// diffusion and keeps its content; a column of one layer keeps its explicit
// value; the rates enter only when constituents are on, never from the
// loads of the first constituent in the heat pass; and the constituent pass
// reuses the system of the heat pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "driver/core/array.h"
#include "heat_transport/transport.h"
#include "transport_fixture.h"

namespace {

using zv::AdvectionScheme;
using zv::Model;
using zv::VerticalSystem;
using zv::test::kSurfaceLayer;

constexpr double kRoundOff = 1e-12;  // relative
constexpr std::int32_t kt = kSurfaceLayer;

// Dense Gaussian elimination with partial pivoting, in long double: row r
// of a (n x n, row-major) times x = rhs(r).
std::vector<double> dense_solve(std::vector<long double> a, std::vector<long double> rhs) {
    const std::size_t n = rhs.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) p = r;
        if (p != c) {
            for (std::size_t j = 0; j < n; ++j) std::swap(a[c * n + j], a[p * n + j]);
            std::swap(rhs[c], rhs[p]);
        }
        for (std::size_t r = c + 1; r < n; ++r) {
            const long double f = a[r * n + c] / a[c * n + c];
            for (std::size_t j = c; j < n; ++j) a[r * n + j] -= f * a[c * n + j];
            rhs[r] -= f * rhs[c];
        }
    }
    std::vector<double> x(n);
    std::vector<long double> xl(n);
    for (std::size_t r = n; r-- > 0;) {
        long double s = rhs[r];
        for (std::size_t j = r + 1; j < n; ++j) s -= a[r * n + j] * xl[j];
        xl[r] = s / a[r * n + r];
        x[r] = static_cast<double>(xl[r]);
    }
    return x;
}

// The dense matrix and right-hand side of rows first .. last of a
// tridiagonal system held in views.
std::pair<std::vector<long double>, std::vector<long double>> dense_system(const zv::View<const double, 1>& lower,
                                                                           const zv::View<const double, 1>& diag,
                                                                           const zv::View<const double, 1>& upper,
                                                                           const zv::View<const double, 1>& rhs,
                                                                           std::int32_t first, std::int32_t last) {
    const auto n = static_cast<std::size_t>(last - first + 1);
    std::vector<long double> a(n * n, 0.0L), b(n);
    for (std::int32_t k = first; k <= last; ++k) {
        const auto r = static_cast<std::size_t>(k - first);
        if (k > first) a[r * n + r - 1] = lower(k);
        a[r * n + r] = diag(k);
        if (k < last) a[r * n + r + 1] = upper(k);
        b[r] = rhs(k);
    }
    return {a, b};
}

TEST(TransportTridiagonal, MatchesDenseEliminationOnRandomSystems) {
    std::mt19937 gen(20240517);
    std::uniform_real_distribution<double> off(-1.0, 1.0), margin(0.05, 2.0), value(-50.0, 50.0);
    constexpr std::int32_t kFirst = 3;
    for (std::int32_t n = 1; n <= 14; ++n)
        for (int trial = 0; trial < 20; ++trial) {
            const std::int32_t last = kFirst + n - 1;
            zv::Array<double, 1> lower, diag, upper, rhs, pivot, gamma, x;
            for (auto* v : {&lower, &diag, &upper, &rhs, &pivot, &gamma, &x}) v->allocate(last + 2);
            for (std::int32_t k = kFirst; k <= last; ++k) {
                lower(k) = k > kFirst ? off(gen) : 0.0;
                upper(k) = k < last ? off(gen) : 0.0;
                const double size = std::fabs(lower(k)) + std::fabs(upper(k)) + margin(gen);
                diag(k) = trial % 2 == 0 ? size : -size;
                x(k) = value(gen);
            }
            // The rows outside first .. last are left alone.
            x(kFirst - 1) = 99.0;
            x(last + 1) = 98.0;
            const auto [a, b] = dense_system(lower, diag, upper, x, kFirst, last);
            const std::vector<double> expected = dense_solve(a, b);
            const std::vector<double> coefficients{lower.begin(), lower.end()};
            zv::solve_column_in_place(lower, diag, upper, kFirst, last, rhs, pivot, gamma, x);
            double scale = 0.0;
            for (double e : expected) scale = std::max(scale, std::fabs(e));
            for (std::int32_t k = kFirst; k <= last; ++k)
                ASSERT_NEAR(x(k), expected[k - kFirst], 1e-13 * scale) << "n " << n << " trial " << trial;
            EXPECT_EQ(x(kFirst - 1), 99.0);
            EXPECT_EQ(x(last + 1), 98.0);
            EXPECT_EQ(std::vector<double>(lower.begin(), lower.end()), coefficients);
        }
}

// ---------------------------------------------------------------------------
// Columns of uneven geometry: segments 2 .. 5 with bottoms 6, 7, 2 (one
// layer) and 4, layers 0.7 to 1.6 thick, widths narrowing with depth, a
// surface cell thinner at the end of the step than at its start, W and the
// diffusivity varying down each column.
std::unique_ptr<Model> columns(double theta) {
    zv::test::TransportBasin b;
    b.lengths = {100.0, 120.0, 80.0, 150.0, 90.0, 100.0};
    b.thicknesses = {1.0, 1.1, 0.7, 1.6, 0.9, 1.3, 1.0, 1.0};
    b.bottom = {7, 6, 7, 2, 4, 7};
    b.width = [](std::int32_t k, std::int32_t i) { return 30.0 - 3.0 * k + i; };
    b.theta = theta;
    b.dlt = 300.0;
    auto m = zv::test::transport_model(b);
    for (std::int32_t i = 1; i <= 6; ++i) {
        zv::test::set_surface_cell(*m, i, 1.1 - 0.05 * i, 0.95 - 0.03 * i);
        for (std::int32_t k = 1; k <= 8; ++k) {
            m->hyd.W(k, i) = 2e-4 * std::sin(1.3 * k + 0.7 * i);
            m->hyd.VERT_DIFFUSIVITY(k, i) = 1e-3 * (1.2 + std::cos(0.9 * k * i));
        }
    }
    return m;
}

TEST(TransportImplicitVertical, ColumnsKeepTheirContentAndMatchDenseSolves) {
    for (double theta : {0.0, 0.55, 1.0}) {
        SCOPED_TRACE(testing::Message() << "theta " << theta);
        auto m = columns(theta);
        zv::IMPLICIT_VERTICAL_COEFFICIENTS(*m);
        const zv::TransportStorage& t = m->transport;
        const zv::Grid& g = m->grid;
        for (std::int32_t i = 2; i <= 5; ++i) {
            const std::int32_t kb = g.BOTTOM_LAYER(i);
            auto area = [&](std::int32_t k) { return k == kt ? g.SURFACE_AREA_NEW(i) : g.CELL_AREA(k, i); };
            // Column j of the system weighted by the cross-sections is the
            // cross-section of j: what leaves one cell enters the others.
            for (std::int32_t j = kt; j <= kb && kb > kt; ++j) {
                double sum = t.TRI_DIAG(j, i) * area(j);
                if (j > kt) sum += t.TRI_UPPER(j - 1, i) * area(j - 1);
                if (j < kb) sum += t.TRI_LOWER(j + 1, i) * area(j + 1);
                EXPECT_NEAR(sum, area(j), 1e-14 * area(j)) << "I " << i << " column " << j;
            }
            for (std::int32_t k = kt; k <= kb; ++k)
                m->heat.T2(k, i) = 12.0 + 3.0 * std::sin(2.1 * k + i);
        }
        std::vector<std::vector<double>> expected(7);
        for (std::int32_t i = 2; i <= 5; ++i) {
            if (g.ONE_LAYER(i)) continue;
            const auto [a, b] = dense_system(t.TRI_LOWER.slice(i), t.TRI_DIAG.slice(i), t.TRI_UPPER.slice(i),
                                             m->heat.T2.slice(i), kt, g.BOTTOM_LAYER(i));
            expected[i] = dense_solve(a, b);
        }
        const double surface_one_layer = m->heat.T2(kt, 4);
        zv::TRIDIAGONAL_SOLVE(*m);
        for (std::int32_t i = 2; i <= 5; ++i) {
            if (g.ONE_LAYER(i)) continue;
            for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k)
                EXPECT_NEAR(m->heat.T2(k, i), expected[i][k - kt], 1e-13 * 15.0) << "K " << k << " I " << i;
        }
        // The column of one layer keeps its explicit value.
        EXPECT_EQ(m->heat.T2(kt, 4), surface_one_layer);
    }
}

// Two layers of equal cross-section (width 10, thickness 1), W = 0,
// diffusivity 1e-3 at their interface, DLT = 100: the difference between
// them falls by 1 / (1 + 2 E b f) with E = 1e-3 / d, b = 10 and f = 100/10.
// The interface uses the surface cell's own centre distance d = 0.8 (not
// the nominal 1.0): E b f = 0.125, the difference 6 falls to 4.8 and the
// mean 17 stays.
TEST(TransportImplicitVertical, TwoLayersMixByTheFactorWorkedByHand) {
    zv::test::TransportBasin b;
    b.lengths = {100.0, 100.0, 100.0};
    b.thicknesses = {1.0, 1.0, 1.0, 1.0};
    b.bottom = {3, 3, 3};
    b.dlt = 100.0;
    auto m = zv::test::transport_model(b);
    m->grid.SURFACE_CENTRE_DIST(2) = 0.8;
    m->hyd.VERT_DIFFUSIVITY(kt, 2) = 1e-3;
    m->hyd.VERT_DIFFUSIVITY(kt + 1, 2) = 5.0;  // the bed interface: not part of the system
    m->hyd.T_HEAT(kt, 2) = 20.0;
    m->hyd.T_HEAT(kt + 1, 2) = 14.0;
    zv::transport_branch(*m, VerticalSystem::build);
    EXPECT_NEAR(m->heat.T2(kt, 2), 19.4, 1e-14 * 20.0);
    EXPECT_NEAR(m->heat.T2(kt + 1, 2), 14.6, 1e-14 * 20.0);
}

// A spike of 100 in the middle layer (12) of a uniform column of layers 2 ..
// 22 (thickness 1, width 10, Kz 1e-3, still water, DLT = 100): each step
// mixes with r = Kz DLT / h^2 = 0.1, and implicit diffusion on a line of
// cells widens a profile's variance by exactly 2 r per step (the closed ends
// ten layers away change it by less than 1e-7 in five steps).
TEST(TransportImplicitVertical, ASpikeSpreadsSymmetricallyAndKeepsItsContent) {
    zv::test::TransportBasin b;
    b.lengths = {100.0, 100.0, 100.0};
    b.thicknesses = std::vector<double>(24, 1.0);
    b.bottom = {22, 22, 22};
    b.dlt = 100.0;
    auto m = zv::test::transport_model(b);
    for (std::int32_t k = 1; k <= 24; ++k) m->hyd.VERT_DIFFUSIVITY(k, 2) = 1e-3;
    constexpr std::int32_t kMiddle = 12;
    m->hyd.T_HEAT(kMiddle, 2) = 100.0;
    const double content = zv::test::branch_content(*m, m->hyd.T_HEAT, false);
    double peak = 100.0;
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(testing::Message() << "step " << n);
        zv::transport_branch(*m, VerticalSystem::build);
        EXPECT_NEAR(zv::test::branch_content(*m, m->heat.T2, true), content, kRoundOff * content);
        double mass = 0.0, variance = 0.0;
        for (std::int32_t k = kt; k <= 22; ++k) {
            const double v = m->heat.T2(k, 2);
            EXPECT_GE(v, 0.0);
            mass += v;
            variance += v * (k - kMiddle) * (k - kMiddle);
        }
        EXPECT_NEAR(variance / mass, 2.0 * 0.1 * n, 1e-7);
        for (std::int32_t j = 1; j <= 10; ++j) {
            EXPECT_NEAR(m->heat.T2(kMiddle - j, 2), m->heat.T2(kMiddle + j, 2), 1e-14 * 100.0) << "j " << j;
            EXPECT_LT(m->heat.T2(kMiddle + j, 2), m->heat.T2(kMiddle + j - 1, 2)) << "j " << j;
        }
        EXPECT_LT(m->heat.T2(kMiddle, 2), peak);
        peak = m->heat.T2(kMiddle, 2);
        zv::test::next_step(*m);
    }
}

// A convective column: the mixing of an unstable stratification
// (Kz = 1000 m2/s) gives the rows coefficients near 1e5. Over many steps the
// column keeps its content to rounding and tends to its mean; a uniform
// column at rest stays exactly uniform. A solve of the field itself lost
// 1.7e-10 of the content over these 200 steps, and moved the uniform one.
TEST(TransportImplicitVertical, AConvectiveColumnKeepsItsContentAndAUniformOneStaysUniform) {
    zv::test::TransportBasin b;
    b.lengths = {100.0, 100.0, 100.0};
    b.thicknesses = std::vector<double>(12, 1.0);
    b.bottom = {10, 10, 10};
    b.dlt = 300.0;
    for (const bool uniform : {false, true}) {
        SCOPED_TRACE(uniform ? "uniform" : "layered");
        auto m = zv::test::transport_model(b);
        for (std::int32_t k = 1; k <= 12; ++k) {
            m->hyd.VERT_DIFFUSIVITY(k, 2) = 1000.0;
            m->hyd.T_HEAT(k, 2) = uniform ? 10.0 : 10.0 + 0.37 * k;
        }
        const double content = zv::test::branch_content(*m, m->hyd.T_HEAT, false);
        for (int n = 1; n <= 200; ++n) {
            zv::transport_branch(*m, VerticalSystem::build);
            if (uniform) {
                for (std::int32_t k = kt; k <= 10; ++k) ASSERT_EQ(m->heat.T2(k, 2), 10.0) << "step " << n;
            }
            zv::test::next_step(*m);
        }
        EXPECT_NEAR(zv::test::branch_content(*m, m->heat.T2, true), content, kRoundOff * content);
        EXPECT_NEAR(m->heat.T2(kt, 2), m->heat.T2(10, 2), 1e-9);
    }
}

// ---------------------------------------------------------------------------
// Rates and the passes. Still water over segments 2 .. 4, two layers.

std::unique_ptr<Model> still_box() {
    zv::test::TransportBasin b;
    b.lengths = std::vector<double>(5, 100.0);
    b.thicknesses = {1.0, 1.0, 1.0, 1.0};
    b.bottom = std::vector<std::int32_t>(5, 3);
    b.dlt = 50.0;
    return zv::test::transport_model(b);
}

TEST(TransportRates, EnterOnlyWhenConstituentsAreOn) {
    for (bool constituents : {false, true}) {
        auto m = still_box();
        m->opt.CONSTITUENTS_ON = constituents;
        const std::int32_t c = 1;
        zv::point_transport_at_constituent(*m, c);
        for (std::int32_t i = 1; i <= 5; ++i)
            for (std::int32_t k = kt; k <= 3; ++k) {
                m->con.CONC_B(k, i, c) = 4.0;
                m->con.CONC_SOURCE(k, i, c) = 0.01 * k;  // per second
            }
        zv::transport_branch(*m, VerticalSystem::build);
        for (std::int32_t i = 2; i <= 4; ++i)
            for (std::int32_t k = kt; k <= 3; ++k)
                EXPECT_NEAR(m->con.CONC_A(k, i, c), constituents ? 4.0 + 50.0 * 0.01 * k : 4.0, 1e-14)
                    << "K " << k << " I " << i;
    }
}

// The loads of the first constituent collected before the heat pass do not
// reach temperature: the heat pass's rates are zero.
TEST(TransportRates, TheHeatPassTakesNoRateFromTheFirstConstituentsLoads) {
    auto m = still_box();
    m->opt.CONSTITUENTS_ON = true;
    m->con.CONC_SOURCE_B.slice(1).fill(250.0);
    m->hyd.T_HEAT.fill(15.0);
    zv::point_transport_at_heat(*m);
    zv::transport_branch(*m, VerticalSystem::build);
    for (std::int32_t i = 2; i <= 4; ++i)
        for (std::int32_t k = kt; k <= 3; ++k) EXPECT_EQ(m->heat.T2(k, i), 15.0);
}

// The constituent pass solves with the system the heat pass built for the
// branch: the same field from the same start gives the same bits.
TEST(TransportPasses, TheConstituentPassReusesTheHeatPassSystem) {
    for (AdvectionScheme scheme : {AdvectionScheme::upwind, AdvectionScheme::quickest, AdvectionScheme::ultimate}) {
        auto m = columns(0.55);
        m->opt.UPWIND_ON(1) = scheme == AdvectionScheme::upwind;
        m->opt.ULTIMATE_ON(1) = scheme == AdvectionScheme::ultimate;
        zv::ADVECTION_INTERPOLATION_WEIGHTS(*m);
        m->opt.CONSTITUENTS_ON = true;
        const std::int32_t c = 1;
        for (std::int32_t i = 1; i <= 6; ++i)
            for (std::int32_t k = 1; k <= 8; ++k) {
                const double v = 8.0 + std::sin(0.4 * i * k);
                m->hyd.T_HEAT(k, i) = v;
                m->con.CONC_B(k, i, c) = v;
                m->hyd.U(k, i) = 0.05 * std::cos(0.3 * k + i);
                m->hyd.HORIZ_DIFFUSIVITY_FACE(k, i) = 2.0;
                m->heat.HEAT_SOURCE(k, i) = 0.3 * k;
                m->con.CONC_SOURCE_B(k, i, c) = 0.3 * k;
            }
        zv::point_transport_at_heat(*m);
        zv::transport_branch(*m, VerticalSystem::build);
        // A flow field changed after the heat pass does not reach the system.
        m->hyd.VERT_DIFFUSIVITY.fill(0.5);
        zv::point_transport_at_constituent(*m, c);
        zv::transport_branch(*m, VerticalSystem::reuse);
        for (std::int32_t i = 2; i <= 5; ++i)
            for (std::int32_t k = kt; k <= m->grid.BOTTOM_LAYER(i); ++k)
                EXPECT_EQ(m->con.CONC_A(k, i, c), m->heat.T2(k, i)) << "K " << k << " I " << i;
    }
}

}  // namespace
