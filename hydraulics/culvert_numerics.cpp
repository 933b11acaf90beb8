#include "hydraulics/culvert_numerics.h"

#include <cmath>

namespace zv {

namespace {

constexpr double kTinyPivot = 1e-20;
constexpr double kGravity = 9.81;
constexpr double kHalfCircle = 0.39269908169875;     // pi / 8: area of a half-full barrel over D^2
constexpr double kFullCircle = 0.7853981633975;      // pi / 4
constexpr double kQuarterTurn = 1.570796326795;      // pi / 2
constexpr double kPi = 3.14159265359;
constexpr double kSlotWidth = 0.005;                 // crown slot of a full barrel, fraction of D
constexpr double kCriticalLowEnd = 1e-7;             // lower end of the search, fraction of D
constexpr double kCriticalTolerance = 0.001;

}  // namespace

// Crout's scheme builds U column by column above the diagonal and L below
// it, each entry the original less the inner product of the factors found
// so far; the pivot of each column is the entry largest relative to its
// row's largest original entry. The inner products are summed in extended
// precision and rounded once.
void LU_DECOMPOSE(View<double, 2> a, std::int32_t n, View<std::int32_t, 1> indx, double& d, View<double, 1> scale) {
    d = 1.0;
    for (std::int32_t i = 1; i <= n; ++i) {
        double big = 0.0;
        for (std::int32_t j = 1; j <= n; ++j) big = std::fmax(big, std::fabs(a(i, j)));
        scale(i) = 1.0 / big;
    }
    for (std::int32_t j = 1; j <= n; ++j) {
        for (std::int32_t i = 1; i < j; ++i) {
            long double sum = a(i, j);
            for (std::int32_t k = 1; k < i; ++k) sum -= static_cast<long double>(a(i, k)) * a(k, j);
            a(i, j) = static_cast<double>(sum);
        }
        double best = 0.0;
        std::int32_t p = n;
        for (std::int32_t i = j; i <= n; ++i) {
            long double sum = a(i, j);
            for (std::int32_t k = 1; k < j; ++k) sum -= static_cast<long double>(a(i, k)) * a(k, j);
            a(i, j) = static_cast<double>(sum);
            const double merit = scale(i) * std::fabs(a(i, j));
            if (merit >= best) {
                best = merit;
                p = i;
            }
        }
        if (p != j) {
            for (std::int32_t k = 1; k <= n; ++k) {
                const double t = a(p, k);
                a(p, k) = a(j, k);
                a(j, k) = t;
            }
            d = -d;
            scale(p) = scale(j);
        }
        indx(j) = p;
        if (a(j, j) == 0.0) a(j, j) = kTinyPivot;
        if (j < n) {
            const double inv = 1.0 / a(j, j);
            for (std::int32_t i = j + 1; i <= n; ++i) a(i, j) *= inv;
        }
    }
}

void LU_BACK_SUBSTITUTE(const View<const double, 2>& a, std::int32_t n, const View<const std::int32_t, 1>& indx,
                        View<double, 1> b) {
    std::int32_t ii = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t l = indx(i);
        long double sum = b(l);
        b(l) = b(i);
        if (ii != 0) {
            for (std::int32_t k = ii; k < i; ++k) sum -= static_cast<long double>(a(i, k)) * b(k);
        } else if (sum != 0.0L) {
            ii = i;
        }
        b(i) = static_cast<double>(sum);
    }
    for (std::int32_t i = n; i >= 1; --i) {
        long double sum = b(i);
        for (std::int32_t k = i + 1; k <= n; ++k) sum -= static_cast<long double>(a(i, k)) * b(k);
        b(i) = static_cast<double>(sum / a(i, i));
    }
}

// Circular segment of depth y: the sector beyond the half circle (angle from
// asin of the depth relative to the centre) plus the triangle between the
// centre and the water line.
double CIRCLE_FLOW_AREA(double y, double d) {
    if (y >= d) return d * d * kFullCircle;
    return d * d * 0.25 * std::asin((2.0 / d) * (y - 0.5 * d)) + (y - 0.5 * d) * std::sqrt(y * (d - y)) +
           d * d * kHalfCircle;
}

double CIRCLE_TOP_WIDTH(double y, double d) {
    if (y >= d) return kSlotWidth * d;
    return 2.0 * std::sqrt(y * (d - y));
}

double CIRCLE_WETTED_PERIMETER(double y, double d) {
    if (y >= d) return d * kPi;
    return d * (std::asin((2.0 / d) * (y - 0.5 * d)) + kQuarterTurn);
}

double CRITICAL_FLOW_RESIDUAL(double y, double q, double d) {
    const double t = CIRCLE_TOP_WIDTH(y, d);
    const double area = CIRCLE_FLOW_AREA(y, d);
    return q * q * t / (kGravity * area * area * area) - 1.0;
}

double CULVERT_CRITICAL_DEPTH(double q, double d) {
    double x1 = kCriticalLowEnd * d;
    double x2 = d;
    return BRACKET_AND_FIND_ROOT([&](double y) { return CRITICAL_FLOW_RESIDUAL(y, q, d); }, x1, x2,
                                 kCriticalTolerance);
}

}  // namespace zv
