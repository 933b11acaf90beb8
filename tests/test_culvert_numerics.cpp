// Culvert numerics against references the routines do not compute
// themselves: a dense Gaussian elimination in long double, the textbook
// formulas of a circular segment, the analytic inverse of the critical-flow
// condition, and roots known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "driver/core/array.h"
#include "hydraulics/culvert_driver.h"
#include "hydraulics/culvert_numerics.h"

namespace {

using zv::Array;

constexpr std::int32_t kNp = 19;
constexpr double kPi = 3.14159265358979323846;

// Gaussian elimination with partial pivoting on a copy, in long double.
std::vector<long double> reference_solve(std::vector<std::vector<long double>> a, std::vector<long double> b) {
    const std::size_t n = b.size();
    for (std::size_t j = 0; j < n; ++j) {
        std::size_t p = j;
        for (std::size_t i = j + 1; i < n; ++i)
            if (std::fabs(a[i][j]) > std::fabs(a[p][j])) p = i;
        std::swap(a[p], a[j]);
        std::swap(b[p], b[j]);
        for (std::size_t i = j + 1; i < n; ++i) {
            const long double f = a[i][j] / a[j][j];
            for (std::size_t k = j; k < n; ++k) a[i][k] -= f * a[j][k];
            b[i] -= f * b[j];
        }
    }
    std::vector<long double> x(n);
    for (std::size_t i = n; i-- > 0;) {
        long double s = b[i];
        for (std::size_t k = i + 1; k < n; ++k) s -= a[i][k] * x[k];
        x[i] = s / a[i][i];
    }
    return x;
}

struct LuFixture {
    Array<double, 2> a;
    Array<double, 1> b, scale;
    Array<std::int32_t, 1> indx;
    LuFixture() {
        a.allocate(kNp, kNp);
        b.allocate(kNp);
        scale.allocate(kNp);
        indx.allocate(kNp);
    }
    double solve(std::int32_t n) {
        double d = 0.0;
        zv::LU_DECOMPOSE(a.view(), n, indx.view(), d, scale.view());
        zv::LU_BACK_SUBSTITUTE(a.view(), n, indx.view(), b.view());
        return d;
    }
};

// Random systems of every order up to 7 (and one of 19), the diagonal made
// dominant so that they are well conditioned, with rows of very different
// scale so that the implicit scaling of the pivot search matters.
TEST(CulvertLu, SolvesRandomSystemsLikeADenseReference) {
    std::mt19937 gen(20261226);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (std::int32_t n : {1, 2, 3, 4, 5, 6, 7, 19}) {
        for (int trial = 0; trial < 20; ++trial) {
            LuFixture f;
            std::vector<std::vector<long double>> ra(n, std::vector<long double>(n));
            std::vector<long double> rb(n);
            for (std::int32_t i = 1; i <= n; ++i) {
                const double row_scale = std::pow(10.0, 3.0 * u(gen));
                for (std::int32_t j = 1; j <= n; ++j) {
                    double v = u(gen);
                    if (i == j) v += (v >= 0.0 ? 1.0 : -1.0) * n;
                    f.a(i, j) = v * row_scale;
                    ra[i - 1][j - 1] = f.a(i, j);
                }
                f.b(i) = u(gen) * row_scale;
                rb[i - 1] = f.b(i);
            }
            f.solve(n);
            const std::vector<long double> x = reference_solve(ra, rb);
            for (std::int32_t i = 1; i <= n; ++i)
                EXPECT_NEAR(f.b(i), static_cast<double>(x[i - 1]), 1e-12 * (1.0 + std::fabs(static_cast<double>(x[i - 1]))))
                    << "order " << n << " trial " << trial << " row " << i;
        }
    }
}

// The parity is the sign of the permutation: with the determinant's sign
// from the diagonal of U, d x prod U(i, i) is the determinant.
TEST(CulvertLu, ParityTimesPivotProductIsTheDeterminant) {
    LuFixture f;
    // det [[0, 2, 1], [1, 1, 0], [3, 0, 1]] = 0(1) - 2(1 - 0) + 1(0 - 3) = -5.
    const double m[3][3] = {{0, 2, 1}, {1, 1, 0}, {3, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) f.a(i + 1, j + 1) = m[i][j];
    double d = 0.0;
    zv::LU_DECOMPOSE(f.a.view(), 3, f.indx.view(), d, f.scale.view());
    EXPECT_NEAR(d * f.a(1, 1) * f.a(2, 2) * f.a(3, 3), -5.0, 1e-14);
}

// Equal scaled figures of merit: the later row is the pivot, and swapping it
// in flips the parity.
TEST(CulvertLu, TiesTakeTheLastRow) {
    LuFixture f;
    f.a(1, 1) = 1.0; f.a(1, 2) = 0.5;
    f.a(2, 1) = 2.0; f.a(2, 2) = 1.0 / 3.0;  // row maxima 1 and 2: both figures are 1
    double d = 0.0;
    zv::LU_DECOMPOSE(f.a.view(), 2, f.indx.view(), d, f.scale.view());
    EXPECT_EQ(f.indx(1), 2);
    EXPECT_EQ(d, -1.0);
}

// A column that is zero on and below the diagonal after elimination gets the
// tiny pivot and the factorisation completes with finite factors.
TEST(CulvertLu, ZeroPivotBecomesTiny) {
    LuFixture f;
    f.a(1, 1) = 1.0; f.a(1, 2) = 2.0;
    f.a(2, 1) = 2.0; f.a(2, 2) = 4.0;  // singular
    double d = 0.0;
    zv::LU_DECOMPOSE(f.a.view(), 2, f.indx.view(), d, f.scale.view());
    EXPECT_EQ(f.a(2, 2), 1e-20);
    EXPECT_TRUE(std::isfinite(f.a(2, 1)));
}

// Leading zeros of the right-hand side are skipped in the forward pass and
// the result is the same as the reference's.
TEST(CulvertLu, LeadingZeroRightHandSide) {
    LuFixture f;
    const double m[3][3] = {{4, 1, 0}, {1, 5, 2}, {0, 2, 6}};
    std::vector<std::vector<long double>> ra(3, std::vector<long double>(3));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ra[i][j] = f.a(i + 1, j + 1) = m[i][j];
    f.b(1) = 0.0; f.b(2) = 0.0; f.b(3) = 3.0;
    f.solve(3);
    const std::vector<long double> x = reference_solve(ra, {0.0L, 0.0L, 3.0L});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.b(i + 1), static_cast<double>(x[i]), 1e-15);
}

// Circular segment of depth y: central angle t = 2 acos(1 - 2y/D), area
// D^2 (t - sin t) / 8, width D sin(t/2), perimeter D t / 2.
struct Circle {
    double area, width, perimeter;
};
Circle circle(double y, double d) {
    const double t = 2.0 * std::acos(1.0 - 2.0 * y / d);
    return {d * d * (t - std::sin(t)) / 8.0, d * std::sin(t / 2.0), d * t / 2.0};
}

TEST(CulvertGeometry, PartFullSectionFollowsTheCircle) {
    for (double d : {0.6, 1.0, 2.5}) {
        for (double frac : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 0.999}) {
            const double y = frac * d;
            const Circle c = circle(y, d);
            // The constants of the formulas are given to 14 digits.
            EXPECT_NEAR(zv::CIRCLE_FLOW_AREA(y, d), c.area, 1e-12 * d * d) << d << " " << frac;
            EXPECT_NEAR(zv::CIRCLE_TOP_WIDTH(y, d), c.width, 1e-12 * d) << d << " " << frac;
            EXPECT_NEAR(zv::CIRCLE_WETTED_PERIMETER(y, d), c.perimeter, 1e-11 * d) << d << " " << frac;
        }
        // Half full by hand: pi D^2 / 8, width D, perimeter pi D / 2.
        EXPECT_NEAR(zv::CIRCLE_FLOW_AREA(0.5 * d, d), kPi * d * d / 8.0, 1e-12 * d * d);
        EXPECT_DOUBLE_EQ(zv::CIRCLE_TOP_WIDTH(0.5 * d, d), d);
        EXPECT_NEAR(zv::CIRCLE_WETTED_PERIMETER(0.5 * d, d), kPi * d / 2.0, 1e-11 * d);
        // Full and above: the full circle and the crown slot.
        for (double y : {d, 1.5 * d}) {
            EXPECT_NEAR(zv::CIRCLE_FLOW_AREA(y, d), kPi * d * d / 4.0, 1e-12 * d * d);
            EXPECT_DOUBLE_EQ(zv::CIRCLE_TOP_WIDTH(y, d), 0.005 * d);
            EXPECT_NEAR(zv::CIRCLE_WETTED_PERIMETER(y, d), kPi * d, 1e-11 * d);
        }
    }
}

// Choose a depth, set the flow that makes it critical, Q = sqrt(g A^3 / T),
// and find the depth again within the search tolerance.
TEST(CulvertCriticalDepth, InvertsTheCriticalFlowCondition) {
    for (double d : {0.5, 1.0, 2.0}) {
        for (double frac : {0.05, 0.25, 0.5, 0.8, 0.95}) {
            const double yc = frac * d;
            const Circle c = circle(yc, d);
            const double q = std::sqrt(9.81 * c.area * c.area * c.area / c.width);
            EXPECT_NEAR(zv::CRITICAL_FLOW_RESIDUAL(yc, q, d), 0.0, 1e-11);
            EXPECT_NEAR(zv::CULVERT_CRITICAL_DEPTH(q, d), yc, 0.001) << d << " " << frac;
        }
    }
    // A small flow in a 1 m barrel: near 0.017 m.
    EXPECT_NEAR(zv::CULVERT_CRITICAL_DEPTH(0.001, 1.0), 0.01734, 0.001);
}

// Without a sign change the search returns a point far above the crown; the
// driver holds the controlled depth within the barrel.
TEST(CulvertCriticalDepth, NoRootLeavesTheBarrelAndTheDriverLimitsIt) {
    const double no_flow = zv::CULVERT_CRITICAL_DEPTH(0.0, 1.0);
    EXPECT_GT(no_flow, 1.0);
    EXPECT_EQ(zv::controlled_critical_depth(0.0, 1.0), 1.0);
    EXPECT_NEAR(zv::controlled_critical_depth(0.001, 1.0), 0.01734, 0.001);
}

TEST(CulvertRootFinder, FindsKnownRoots) {
    struct Case {
        const char* what;
        double (*f)(double);
        double x1, x2, root;
    };
    const Case cases[] = {
        {"bracketed at the start", [](double x) { return 2.0 - x * x; }, 1.0, 2.0, std::sqrt(2.0)},
        {"lower end shrinks first", [](double x) { return 0.5 - x; }, 1.0, 2.0, 0.5},
        {"upper end widens", [](double x) { return std::exp(-x) - 0.01; }, 0.5, 1.0, std::log(100.0)},
        {"cubic", [](double x) { return (x - 0.3) * (x * x + 1.0); }, 0.01, 5.0, 0.3},
    };
    for (const Case& c : cases) {
        double x1 = c.x1, x2 = c.x2;
        // Brent's test stops within 6e-8 |b| + tol / 2 of the root.
        EXPECT_NEAR(zv::BRACKET_AND_FIND_ROOT(c.f, x1, x2, 1e-10), c.root, 1.2e-7 * c.root + 1e-10) << c.what;
    }
    // The shrink of the lower end is visible in x1.
    double x1 = 1.0, x2 = 2.0;
    zv::BRACKET_AND_FIND_ROOT([](double x) { return 0.5 - x; }, x1, x2, 1e-10);
    EXPECT_DOUBLE_EQ(x1, 0.1);
}

}  // namespace
